// The progress window: the step in hand, with the bar at k of total.
#include "progress_dlg.h"

#include <commctrl.h>

#include "resource.h"
#include "window_texts.h"

namespace hushtail::win32 {

// The main window is switched off during a run: the progress window takes the keyboard.
ProgressDlg::ProgressDlg() : ProgressDlgBase(IDD_PROGRESS, SW_SHOWNORMAL) {}

void ProgressDlg::ShowStep(const std::string& path, int k, int total) const {
    ShowLines(texts::ProcessingText(path), texts::CounterText(k, total));
    ::SendMessageW(Bar(), PBM_SETRANGE32, 0, total);
    ::SendMessageW(Bar(), PBM_SETPOS, static_cast<WPARAM>(k), 0);
}

}  // namespace hushtail::win32
