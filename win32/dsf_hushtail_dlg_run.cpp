// The main window around a batch run: what the run controller asks of it (the busy and idle
// states, the progress, the boxes, the wake-up, closing), and the run buttons.
#include <atomic>

#include "dsf_hushtail_dlg.h"
#include "dsf_hushtail_dlg_intake_host.h"
#include "file_list_view.h"
#include "main_controls.h"
#include "resource.h"
#include "wide_text.h"
#include "window_menu.h"

namespace hushtail::win32 {

// The window as the run controller sees it. The worker thread calls only
// ContinueRequested and WakeUiThread; the window's handle is copied for the latter, so that
// the worker never reads what the UI thread writes.
class CDSF_HushtailDlg::RunHost : public RunController::Window {
  public:
    explicit RunHost(CDSF_HushtailDlg& dlg) : dlg_(dlg) {}
    void SetHandle(HWND window) { window_ = window; }

    void ShowStep(const std::string& path, int k, int total) override {
        dlg_.m_progressDlg.ShowStep(path, k, total);
    }
    bool Ask(const std::string& text, const std::string& caption, AskStyle style) override {
        return dlg_.m_dialogs.Ask(dlg_.Handle(), Wide(text), Wide(caption), style);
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
    std::optional<MainControl> FocusedControl() const override { return dlg_.FocusedControl(); }
    void FocusControl(MainControl control) override {
        ::SendMessageW(dlg_.Handle(), WM_NEXTDLGCTL,
                       reinterpret_cast<WPARAM>(dlg_.ControlOf(control)), TRUE);
    }

  private:
    CDSF_HushtailDlg& dlg_;
    std::atomic<HWND> window_ = nullptr;
};

CDSF_HushtailDlg::CDSF_HushtailDlg(UserDialogs& dialogs,
                                   std::vector<std::filesystem::path> startupItems)
    : m_dialogs(dialogs),
      m_startupItems(std::move(startupItems)),
      m_intakeHost(std::make_unique<IntakeHost>(*this)),
      m_intake(std::make_unique<IntakeController>(m_fileList, *m_intakeHost)),
      m_runHost(std::make_unique<RunHost>(*this)),
      m_runs(std::make_unique<RunController>(m_fileList, *m_runHost, m_intake.get())) {}

// The run controller goes first: a run still going ends after the file in hand while the
// window it reports to is still there. An intake ends with the window (WM_DESTROY), and its
// threads with its controller.
CDSF_HushtailDlg::~CDSF_HushtailDlg() {
    m_runs.reset();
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

void CDSF_HushtailDlg::ConnectRunHost() {
    m_runHost->SetHandle(Handle());
}

void CDSF_HushtailDlg::OnBnClickedRunAll() {
    m_runs->RunAll(RunChoices());
}

void CDSF_HushtailDlg::OnBnClickedRun() {
    m_runs->RunSelected(m_listView->SelectedRows(), RunChoices());
}

// Read when a run starts: the folder, the mode, the repair in place and the join chosen by
// then.
RunController::Choices CDSF_HushtailDlg::RunChoices() const {
    RunController::Choices choices;
    choices.outputFolder = std::filesystem::path(m_strOutputFolder);
    choices.mode = SilenceModeOf(m_systemMenu->PaddingOnly());
    choices.inPlace = m_systemMenu->InPlace();
    choices.gapless = m_systemMenu->Gapless();
    return choices;
}

// The five buttons in their order, then drops. A control whose state stays is not told.
void CDSF_HushtailDlg::EnableControls() const {
    const WindowActivity activity = Activity();
    for (const MainControl control : kSwitchedControls) {
        ::EnableWindow(ControlOf(control), MayUse(control, activity) ? TRUE : FALSE);
    }
    ::DragAcceptFiles(Handle(), TakesDrops(activity) ? TRUE : FALSE);
    EnableTailPlotItem();
}

WindowActivity CDSF_HushtailDlg::Activity() const {
    return {m_runs->IsBusy(), IsTakingIn()};
}

// The run controller takes the focus before this and gives it back after EndBusy.
void CDSF_HushtailDlg::BeginBusy() {
    m_progressDlg.Show();
    EnableControls();
}

void CDSF_HushtailDlg::EndBusy() {
    m_progressDlg.Hide();
    m_progressDlg.ResetStop();
    EnableControls();
}

// The close box, the system menu's close, Escape and Enter. During a run this acts as 中止,
// and the window closes once the run has ended (CloseNow).
void CDSF_HushtailDlg::CloseOrStop() {
    if (m_runs->RequestClose()) {
        ::DestroyWindow(Handle());
    }
}

}  // namespace hushtail::win32
