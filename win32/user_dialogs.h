// The boxes the window shows: message boxes and the folder chooser, behind one seam so that
// tests can answer them.
#pragma once

#include <optional>
#include <string>

#include "ask_style.h"
#include "windows_api.h"

namespace hushtail::win32 {

class UserDialogs {
  public:
    virtual ~UserDialogs() = default;
    // An OK box without an icon, owned by owner.
    virtual void Inform(HWND owner, const std::wstring& text, const std::wstring& caption) = 0;
    // A Yes/No box owned by owner, its default button and icon as style asks; true for Yes.
    virtual bool Ask(HWND owner, const std::wstring& text, const std::wstring& caption,
                     AskStyle style) = 0;
    // A folder of the file system, or nothing when the user cancelled.
    virtual std::optional<std::wstring> ChooseFolder(HWND owner, const std::wstring& title) = 0;
};

// The system's own boxes.
class SystemDialogs : public UserDialogs {
  public:
    void Inform(HWND owner, const std::wstring& text, const std::wstring& caption) override;
    bool Ask(HWND owner, const std::wstring& text, const std::wstring& caption,
             AskStyle style) override;
    std::optional<std::wstring> ChooseFolder(HWND owner, const std::wstring& title) override;
};

}  // namespace hushtail::win32
