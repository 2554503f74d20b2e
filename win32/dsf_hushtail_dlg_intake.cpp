// The main window around an intake: the intake window shown, the window's ticks that bring the
// rows in, and the run buttons waiting for the end.
#include "dsf_hushtail_dlg.h"
#include "file_list_view.h"
#include "resource.h"

namespace hushtail::win32 {

// The list, the delete buttons, browsing and further drops stay usable, and the window keeps
// the keyboard. A run button that had the focus hands it to the list, since a control that
// is switched off loses it to no one.
void CDSF_HushtailDlg::BeginIntake() {
    const HWND focus = ::GetFocus();
    if (focus == ::GetDlgItem(Handle(), IDC_RUN_ALL) || focus == ::GetDlgItem(Handle(), IDC_RUN)) {
        ::SendMessageW(Handle(), WM_NEXTDLGCTL,
                       reinterpret_cast<WPARAM>(::GetDlgItem(Handle(), IDC_LIST_FILES)), TRUE);
    }
    m_intakeDlg.Show();
    m_listView->DeferCounts(true);
    ::SetTimer(Handle(), kIntakeTimer, static_cast<UINT>(IntakeController::kTickInterval.count()),
               nullptr);
    EnableControls();
}

void CDSF_HushtailDlg::EndIntake() {
    ::KillTimer(Handle(), kIntakeTimer);
    m_listView->DeferCounts(false);
    m_intakeDlg.Hide();
    EnableControls();
}

}  // namespace hushtail::win32
