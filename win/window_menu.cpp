// The system menu's own items.
#include "window_menu.h"

#include "resource.h"
#include "wide_text.h"
#include "window_texts.h"

namespace hushtail::win {

// Adds items to the window's system menu and keeps the padding-only choice in step across
// paddingOnly_, the check mark and the settings. AppendItems loads the stored choice, so until it
// has run PaddingOnly answers false. The settings are held by reference and must outlive this
// object.
WindowMenu::WindowMenu(HWND window, const SettingsStore& settings)
    : window_(window), settings_(settings) {}

void WindowMenu::AppendItems(const std::wstring& aboutText) {
    // FALSE gives the window's own copy of the menu, which may be changed; TRUE would put the
    // default menu back.
    const HMENU menu = ::GetSystemMenu(window_, FALSE);
    if (menu == nullptr) {
        return;
    }
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    if (!aboutText.empty()) {
        ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, aboutText.c_str());
    }
    paddingOnly_ = settings_.PaddingOnly();
    ::AppendMenuW(menu, MF_STRING | (paddingOnly_ ? MF_CHECKED : MF_UNCHECKED), IDM_PADDING_ONLY,
                  Wide(texts::kPaddingOnlyItem).c_str());
}

void WindowMenu::TogglePaddingOnly() {
    paddingOnly_ = !paddingOnly_;
    ::CheckMenuItem(::GetSystemMenu(window_, FALSE), IDM_PADDING_ONLY,
                    MF_BYCOMMAND | (paddingOnly_ ? MF_CHECKED : MF_UNCHECKED));
    settings_.SetPaddingOnly(paddingOnly_);
}

}  // namespace hushtail::win
