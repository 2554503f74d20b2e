// Message boxes as the program shows them, and the folder chooser.
#include "user_dialogs.h"

#include "folder_picker.h"

namespace hushtail::win32 {

void SystemDialogs::Inform(HWND owner, const std::wstring& text, const std::wstring& caption) {
    ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK);
}

// A plain question keeps the box's own default, its first button, Yes.
bool SystemDialogs::Ask(HWND owner, const std::wstring& text, const std::wstring& caption,
                        AskStyle style) {
    const UINT type =
        style == AskStyle::kCautious ? MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 : MB_YESNO;
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), type) == IDYES;
}

std::optional<std::wstring> SystemDialogs::ChooseFolder(HWND owner, const std::wstring& title) {
    return PickFolder(owner, title);
}

}  // namespace hushtail::win32
