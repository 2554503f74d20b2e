// The main window as its intake controller sees it: one class, used where the window is made
// and where it goes (dsf_hushtail_dlg_run.cpp), and around an intake.
#pragma once

#include <string>

#include "dsf_hushtail_dlg.h"
#include "intake_controller.h"
#include "wide_text.h"

namespace hushtail::win32 {

// Everything here happens on the UI thread.
class CDSF_HushtailDlg::IntakeHost : public IntakeController::Window {
  public:
    explicit IntakeHost(CDSF_HushtailDlg& dlg) : dlg_(dlg) {}

    void BeginIntake() override { dlg_.BeginIntake(); }
    void ShowIntake(const std::string& path, int found) override {
        dlg_.m_intakeDlg.ShowFound(path, found);
    }
    void EndIntake() override { dlg_.EndIntake(); }
    void Inform(const std::string& text, const std::string& caption) override {
        dlg_.m_dialogs.Inform(dlg_.Handle(), Wide(text), Wide(caption));
    }

  private:
    CDSF_HushtailDlg& dlg_;
};

}  // namespace hushtail::win32
