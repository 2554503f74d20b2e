// Message boxes as the program shows them, and the folder chooser.
#include "user_dialogs.h"

#include "folder_picker.h"

namespace hushtail::win32 {

void SystemDialogs::Inform(HWND owner, const std::wstring& text, const std::wstring& caption) {
    ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK);
}

bool SystemDialogs::Ask(HWND owner, const std::wstring& text, const std::wstring& caption) {
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNO) == IDYES;
}

std::optional<std::wstring> SystemDialogs::ChooseFolder(HWND owner, const std::wstring& title) {
    return PickFolder(owner, title);
}

}  // namespace hushtail::win32
