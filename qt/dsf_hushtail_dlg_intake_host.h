// The main window's answers to its intake controller: one class, used where the window is
// made and where it goes.
#pragma once

#include <string>

#include "dsf_hushtail_dlg.h"
#include "intake_controller.h"
#include "native_path.h"
#include "progress_dlg.h"

namespace hushtail::qt {

// What the intake asks of this window, always on the UI thread.
class CDSF_HushtailDlg::IntakeHost : public hushtail::IntakeController::Window {
  public:
    explicit IntakeHost(CDSF_HushtailDlg& dlg) : dlg_(dlg) {}

    void BeginIntake() override { dlg_.BeginIntake(); }
    void ShowIntake(const std::string& path, int found) override {
        dlg_.m_intakeDlg->ShowFound(path, found);
    }
    void EndIntake() override { dlg_.EndIntake(); }
    void Inform(const std::string& text, const std::string& caption) override {
        dlg_.m_dialogs->Inform(&dlg_, DisplayText(text), DisplayText(caption));
    }

  private:
    CDSF_HushtailDlg& dlg_;
};

}  // namespace hushtail::qt
