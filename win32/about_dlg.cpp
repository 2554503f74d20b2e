// The About box, centred on the window it was asked from.
#include "about_dlg.h"

#include "resource.h"

namespace hushtail::win32 {

void CAboutDlg::DoModal(HWND owner) {
    RunModal(IDD_ABOUTBOX, owner);
}

INT_PTR CAboutDlg::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            CenterOnOwner();
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(Handle(), LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace hushtail::win32
