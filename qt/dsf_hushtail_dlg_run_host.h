// The main window's answers to its run controller: one class, used where the window is made
// and where its runs start.
#pragma once

#include <string>

#include "dsf_hushtail_dlg.h"
#include "native_path.h"
#include "progress_dlg.h"
#include "queued_wake.h"
#include "run_controller.h"

namespace hushtail::qt {

// What a run asks of this window, answered on the UI thread (ContinueRequested and
// WakeUiThread from any thread).
class CDSF_HushtailDlg::RunHost : public hushtail::RunController::Window {
  public:
    explicit RunHost(CDSF_HushtailDlg& dlg) : dlg_(dlg) {}

    void BeginBusy() override { dlg_.BeginBusy(); }
    void EndBusy() override { dlg_.EndBusy(); }
    void ShowStep(const std::string& path, int k, int total) override {
        dlg_.m_progressDlg->ShowStep(path, k, total);
    }
    bool Ask(const std::string& text, const std::string& caption,
             hushtail::AskStyle style) override {
        return dlg_.m_dialogs->Ask(&dlg_, DisplayText(text), DisplayText(caption), style);
    }
    void Inform(const std::string& text, const std::string& caption) override {
        dlg_.m_dialogs->Inform(&dlg_, DisplayText(text), DisplayText(caption));
    }
    bool ContinueRequested() const override { return dlg_.m_progressDlg->ContinueRequested(); }
    void RequestStop() override { dlg_.m_progressDlg->RequestStop(); }
    void WakeUiThread() override { dlg_.m_wake->Wake(); }
    void CloseNow() override { dlg_.QDialog::done(dlg_.m_closeResult); }
    void RunFinished() override { emit dlg_.runFinished(); }
    std::optional<hushtail::MainControl> FocusedControl() const override {
        return dlg_.FocusedControl();
    }
    void FocusControl(hushtail::MainControl control) override {
        dlg_.ControlOf(control)->setFocus(Qt::OtherFocusReason);
    }

  private:
    CDSF_HushtailDlg& dlg_;
};

}  // namespace hushtail::qt
