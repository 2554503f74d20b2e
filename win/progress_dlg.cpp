// The progress window: what it shows, and 中止 as the only way to act on it.
#include "progress_dlg.h"

#include <commctrl.h>

#include "resource.h"
#include "wide_text.h"
#include "window_texts.h"

namespace hushtail::win {

ProgressDlg::~ProgressDlg() {
    if (Handle() != nullptr) {
        ::DestroyWindow(Handle());
    }
}

bool ProgressDlg::Create(HWND owner) {
    if (CreateModeless(IDD_PROGRESS, owner) == nullptr) {
        return false;
    }
    ::EnableWindow(Handle(), FALSE);
    return true;
}

void ProgressDlg::Show() {
    ::EnableWindow(Handle(), TRUE);
    ::ShowWindow(Handle(), SW_SHOWNORMAL);
}

void ProgressDlg::Hide() {
    ::EnableWindow(Handle(), FALSE);
    ::ShowWindow(Handle(), SW_HIDE);
}

void ProgressDlg::ShowStep(const std::string& path, int k, int total) {
    ::SetDlgItemTextW(Handle(), IDC_PROCESSING, Wide(texts::ProcessingText(path)).c_str());
    const HWND bar = ::GetDlgItem(Handle(), IDC_PROGRESS_BAR);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, total);
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(k), 0);
    ::SetDlgItemTextW(Handle(), IDC_PROGRESS_COUNTER, Wide(texts::CounterText(k, total)).c_str());
}

// Enter and Escape (IDOK, IDCANCEL) and the close box do nothing: the run is stopped only
// by 中止, or by closing the main window.
INT_PTR ProgressDlg::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_ABORT && HIWORD(wParam) == BN_CLICKED) {
                RequestStop();
            }
            return TRUE;
        case WM_CLOSE:
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace hushtail::win
