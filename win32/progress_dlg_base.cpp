// The windows of a run and of an intake: made hidden, shown for their work, 中止 the only way
// to act on them.
#include "progress_dlg_base.h"

#include "resource.h"
#include "wide_text.h"

namespace hushtail::win32 {

// An owned window is destroyed along with its owner, so by now there may be nothing left to
// destroy.
ProgressDlgBase::~ProgressDlgBase() {
    if (Handle() != nullptr) {
        ::DestroyWindow(Handle());
    }
}

bool ProgressDlgBase::Create(HWND owner) {
    if (CreateModeless(templateId_, owner) == nullptr) {
        return false;
    }
    ::EnableWindow(Handle(), FALSE);
    return true;
}

// Enabled first: a disabled window cannot take the keyboard that SW_SHOWNORMAL is meant to give
// it.
void ProgressDlgBase::Show() {
    ::EnableWindow(Handle(), TRUE);
    ::ShowWindow(Handle(), showCommand_);
}

void ProgressDlgBase::Hide() {
    ::EnableWindow(Handle(), FALSE);
    ::ShowWindow(Handle(), SW_HIDE);
}

void ProgressDlgBase::ShowLines(const std::string& file, const std::string& count) const {
    ::SetDlgItemTextW(Handle(), IDC_PROCESSING, Wide(file).c_str());
    ::SetDlgItemTextW(Handle(), IDC_PROGRESS_COUNTER, Wide(count).c_str());
}

HWND ProgressDlgBase::Bar() const {
    return ::GetDlgItem(Handle(), IDC_PROGRESS_BAR);
}

INT_PTR ProgressDlgBase::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_ABORT && HIWORD(wParam) == BN_CLICKED) {
                OnAbort();
            }
            // Taken as handled whatever the control, which is how IDOK and IDCANCEL come to
            // nothing.
            return TRUE;
        case WM_CLOSE:
            // Answered here because the dialog manager's default would close the box by way of
            // IDCANCEL.
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace hushtail::win32
