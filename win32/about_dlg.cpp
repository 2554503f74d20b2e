// The About box, centred on the window it was asked from.
#include "about_dlg.h"

#include "resource.h"

namespace hushtail::win32 {

void CAboutDlg::DoModal(HWND owner) {
    RunModal(IDD_ABOUTBOX, owner);
}

// The template has no DS_CENTER: that would centre it on the screen, not on the window.
void CAboutDlg::CenterOnOwner() const {
    const HWND owner = ::GetWindow(Handle(), GW_OWNER);
    RECT ownerRect{};
    RECT box{};
    if (owner == nullptr || !::GetWindowRect(owner, &ownerRect) ||
        !::GetWindowRect(Handle(), &box)) {
        return;
    }
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const int x = ownerRect.left + ((ownerRect.right - ownerRect.left) - width) / 2;
    const int y = ownerRect.top + ((ownerRect.bottom - ownerRect.top) - height) / 2;
    ::SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
