// The one dialog procedure of the program's windows.
#include "dialog_base.h"

namespace hushtail::win32 {

// Makes windows from dialog templates and routes their messages to the C++ object behind each.
// Both ways of making one pass the object's address along; Procedure receives it with
// WM_INITDIALOG, stores it in the window and looks it up there for later messages before calling
// OnMessage. The object must therefore outlive its window.
HWND DialogBase::CreateModeless(int id, HWND owner) {
    return ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), owner,
                                &DialogBase::Procedure, reinterpret_cast<LPARAM>(this));
}

INT_PTR DialogBase::RunModal(int id, HWND owner) {
    return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), owner,
                             &DialogBase::Procedure, reinterpret_cast<LPARAM>(this));
}

// The system uses this value only when the dialog procedure then returns TRUE.
void DialogBase::SetResult(LRESULT result) const {
    ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
}

void DialogBase::CenterOnOwner() const {
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    RECT ownerRect{};
    RECT box{};
    if (owner == nullptr || !::GetWindowRect(owner, &ownerRect) || !::GetWindowRect(m_hWnd, &box)) {
        return;
    }
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // An owner from 100 to 900 and a box 300 wide give 100 + (800 - 300) / 2 = 350. A box wider
    // than its owner sticks out equally on both sides.
    const int x = ownerRect.left + ((ownerRect.right - ownerRect.left) - width) / 2;
    const int y = ownerRect.top + ((ownerRect.bottom - ownerRect.top) - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The object is known from WM_INITDIALOG on; the few messages before it (WM_SETFONT, the
// first WM_SIZE, before any control exists) are left to the system.
INT_PTR CALLBACK DialogBase::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogBase* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<DialogBase*>(lParam);
        self->m_hWnd = window;
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<DialogBase*>(::GetWindowLongPtrW(window, DWLP_USER));
    }
    if (self == nullptr) {
        return FALSE;
    }
    const INT_PTR handled = self->OnMessage(message, wParam, lParam);
    // The last message a window gets, so the link is cut only after OnMessage has seen it. From
    // then on Handle() is null.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        self->m_hWnd = nullptr;
    }
    return handled;
}

}  // namespace hushtail::win32
