// The intake window: the candidate taken in last and the count so far, above a bar that runs
// without an end.
#include "intake_dlg.h"

#include <commctrl.h>

#include <utility>

#include "resource.h"
#include "window_texts.h"

namespace hushtail::win32 {

// The main window stays usable during an intake, and keeps the keyboard.
IntakeDlg::IntakeDlg(std::function<void()> onAbort)
    : ProgressDlgBase(IDD_INTAKE, SW_SHOWNOACTIVATE), onAbort_(std::move(onAbort)) {}

// The marquee's timer runs only while the window shows.
void IntakeDlg::Show() {
    ShowLines("", "");
    ::SendMessageW(Bar(), PBM_SETMARQUEE, TRUE, 0);
    ProgressDlgBase::Show();
}

void IntakeDlg::Hide() {
    ProgressDlgBase::Hide();
    ::SendMessageW(Bar(), PBM_SETMARQUEE, FALSE, 0);
}

void IntakeDlg::ShowFound(const std::string& path, int found) const {
    ShowLines(texts::ReadingText(path), texts::FoundText(found));
}

}  // namespace hushtail::win32
