// The window with the picture of a track's end: its controls, their layout, and the core's
// controller answered.
#include "tail_plot_dlg.h"

#include <atomic>
#include <utility>

#include "resource.h"
#include "tail_plot_canvas.h"
#include "wide_text.h"

namespace hushtail::win32 {

namespace {

// The face of the window's own font, for the picture's texts.
std::wstring FontFaceOf(HWND window) {
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW log{};
    if (font == nullptr || ::GetObjectW(font, sizeof(log), &log) == 0) {
        return L"MS UI Gothic";
    }
    return log.lfFaceName;
}

void Place(HWND control, const ControlRect& rect) {
    ::MoveWindow(control, rect.x, rect.y, rect.width, rect.height, TRUE);
}

}  // namespace

// What the controller asks of the window. The reading's worker calls only WakeUiThread; the
// window's handle is copied for it, so that the worker never reads what the UI thread writes.
class TailPlotDlg::TailWindowHost : public TailWindowController::Window {
  public:
    explicit TailWindowHost(TailPlotDlg& dlg) : dlg_(dlg) {}
    void SetHandle(HWND window) { window_ = window; }

    void WakeUiThread() override { ::PostMessageW(window_.load(), kWakeMessage, 0, 0); }
    void ReadingEnded() override { dlg_.ShowReading(); }

  private:
    TailPlotDlg& dlg_;
    std::atomic<HWND> window_ = nullptr;
};

TailPlotDlg::TailPlotDlg(std::filesystem::path path)
    : m_filePath(std::move(path)), m_tailHost(std::make_unique<TailWindowHost>(*this)) {}

TailPlotDlg::~TailPlotDlg() = default;

void TailPlotDlg::DoModal(HWND owner) {
    TailPlotCanvas::Register();
    RunModal(IDD_TAIL_PLOT, owner);
}

INT_PTR TailPlotDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return TRUE;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                OnSize(LOWORD(lParam), HIWORD(lParam));
            }
            return TRUE;
        case kWakeMessage:
            if (m_tail != nullptr) {
                m_tail->OnWake();
            }
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(Handle(), IDCANCEL);
            }
            return TRUE;
        case WM_DESTROY:
            // A reading still going ends here, while the window it reports to is still there.
            m_tail.reset();
            m_picture.reset();
            return TRUE;
        default:
            return FALSE;
    }
}

// The first WM_SIZE came before the controls could be placed.
void TailPlotDlg::OnInitDialog() {
    m_picture = std::make_unique<TailPlotCanvas>(::GetDlgItem(Handle(), IDC_TAIL_PICTURE),
                                                 FontFaceOf(Handle()));
    m_tailHost->SetHandle(Handle());
    m_tail = std::make_unique<TailWindowController>(m_filePath, *m_tailHost);
    ShowReading();
    RECT client{};
    ::GetClientRect(Handle(), &client);
    OnSize(client.right, client.bottom);
    CenterOnOwner();
}

void TailPlotDlg::OnSize(int width, int height) const {
    const TailWindowLayout layout = LayOutTailWindow(width, height);
    Place(::GetDlgItem(Handle(), IDC_TAIL_PICTURE), layout.picture);
    Place(::GetDlgItem(Handle(), IDC_TAIL_WORDS), layout.words);
    Place(::GetDlgItem(Handle(), IDCANCEL), layout.close);
}

// The words while the file is read or when it has none, else the picture.
void TailPlotDlg::ShowReading() {
    const bool picture = m_tail->HasPicture();
    if (picture) {
        m_picture->Show(
            [this](double width, double height) { return m_tail->LayOut(width, height); });
    }
    const HWND words = ::GetDlgItem(Handle(), IDC_TAIL_WORDS);
    ::SetWindowTextW(words, Wide(m_tail->Words()).c_str());
    ::ShowWindow(words, picture ? SW_HIDE : SW_SHOW);
    ::ShowWindow(::GetDlgItem(Handle(), IDC_TAIL_PICTURE), picture ? SW_SHOW : SW_HIDE);
}

}  // namespace hushtail::win32
