// The main window around a batch run: what the run controller asks of it (the busy and idle
// states, the progress, the boxes, the wake-up, closing), and the run buttons.
#include <atomic>

#include "dsf_hushtail_dlg.h"
#include "dsf_hushtail_dlg_intake_window.h"
#include "file_list_view.h"
#include "resource.h"
#include "wide_text.h"
#include "window_menu.h"

namespace hushtail::win32 {

// The window as the run controller sees it. The worker thread calls only
// ContinueRequested and WakeUiThread; the window's handle is copied for the latter, so that
// the worker never reads what the UI thread writes.
class CDSF_HushtailDlg::RunWindow : public RunController::Window {
  public:
    explicit RunWindow(CDSF_HushtailDlg& dlg) : dlg_(dlg) {}
    void SetHandle(HWND window) { window_ = window; }

    void ShowStep(const std::string& path, int k, int total) override {
        dlg_.m_progressDlg.ShowStep(path, k, total);
    }
    bool Ask(const std::string& text, const std::string& caption) override {
        return dlg_.m_dialogs.Ask(dlg_.Handle(), Wide(text), Wide(caption));
    }
    void Inform(const std::string& text, const std::string& caption) override {
        dlg_.m_dialogs.Inform(dlg_.Handle(), Wide(text), Wide(caption));
    }
    bool ContinueRequested() const override { return dlg_.m_progressDlg.ContinueRequested(); }
    void BeginBusy() override { dlg_.BeginBusy(); }
    void EndBusy() override { dlg_.EndBusy(); }
    void RequestStop() override { dlg_.m_progressDlg.RequestStop(); }
    void WakeUiThread() override { ::PostMessageW(window_.load(), kWakeMessage, 0, 0); }
    void CloseNow() override { ::DestroyWindow(dlg_.Handle()); }

  private:
    CDSF_HushtailDlg& dlg_;
    std::atomic<HWND> window_ = nullptr;
};

CDSF_HushtailDlg::CDSF_HushtailDlg(UserDialogs& dialogs,
                                   std::vector<std::filesystem::path> startupItems)
    : m_dialogs(dialogs),
      m_startupItems(std::move(startupItems)),
      m_intakeWindow(std::make_unique<IntakeWindow>(*this)),
      m_intake(std::make_unique<IntakeController>(m_fileList, *m_intakeWindow)),
      m_runWindow(std::make_unique<RunWindow>(*this)),
      m_controller(std::make_unique<RunController>(m_fileList, *m_runWindow, m_intake.get())) {}

// The run controller goes first: a run still going ends after the file in hand while the
// window it reports to is still there. An intake ends with the window (WM_DESTROY), and its
// threads with its controller.
CDSF_HushtailDlg::~CDSF_HushtailDlg() {
    m_controller.reset();
    m_fileList.SetObserver(nullptr);
    if (Handle() != nullptr) {
        ::DestroyWindow(Handle());
    }
    for (const HICON icon : {m_hBigIcon, m_hSmallIcon}) {
        if (icon != nullptr) {
            ::DestroyIcon(icon);
        }
    }
}

void CDSF_HushtailDlg::ConnectRunWindow() {
    m_runWindow->SetHandle(Handle());
}

void CDSF_HushtailDlg::OnBnClickedRunAll() {
    m_controller->RunAll(RunChoices());
}

void CDSF_HushtailDlg::OnBnClickedRun() {
    m_controller->RunSelected(m_listView->SelectedRows(), RunChoices());
}

// Read when a run starts: the folder, the mode and the repair in place chosen by then.
RunController::Choices CDSF_HushtailDlg::RunChoices() const {
    RunController::Choices choices;
    choices.outputFolder = std::filesystem::path(m_strOutputFolder);
    choices.mode =
        m_systemMenu->PaddingOnly() ? dsf::SilenceMode::kPaddingOnly : dsf::SilenceMode::kTail;
    choices.inPlace = m_systemMenu->InPlace();
    return choices;
}

// The five buttons in their order, then drops. A control whose state stays is not told.
void CDSF_HushtailDlg::EnableControls() const {
    for (const int id : {IDC_RUN_ALL, IDC_DELETE_ALL, IDC_RUN, IDC_DELETE, IDC_BROWSE}) {
        ::EnableWindow(::GetDlgItem(Handle(), id), MayUse(id) ? TRUE : FALSE);
    }
    ::DragAcceptFiles(Handle(), m_bBusy ? FALSE : TRUE);
}

// A run switches the five buttons off; an intake only the run buttons, since no run may
// start before its rows are in.
bool CDSF_HushtailDlg::MayUse(int id) const {
    const bool runButton = id == IDC_RUN_ALL || id == IDC_RUN;
    return !m_bBusy && !(runButton && IsTakingIn());
}

// Switching the clicked button off leaves the focus on a disabled control; it comes back
// to where it was when the run ends.
void CDSF_HushtailDlg::BeginBusy() {
    const HWND focus = ::GetFocus();
    m_focusBeforeRun = ::IsChild(Handle(), focus) ? focus : nullptr;
    m_progressDlg.Show();
    m_bBusy = true;
    EnableControls();
}

void CDSF_HushtailDlg::EndBusy() {
    m_progressDlg.Hide();
    m_progressDlg.ResetStop();
    m_bBusy = false;
    EnableControls();
    if (m_focusBeforeRun != nullptr && ::IsChild(Handle(), m_focusBeforeRun)) {
        ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_focusBeforeRun), TRUE);
    }
    m_focusBeforeRun = nullptr;
}

// The close box, the system menu's close, Escape and Enter. During a run this acts as 中止,
// and the window closes once the run has ended (CloseNow).
void CDSF_HushtailDlg::CloseOrStop() {
    if (m_controller->RequestClose()) {
        ::DestroyWindow(Handle());
    }
}

}  // namespace hushtail::win32
