// The main window's own items in its system menu: the About box, and the padding-only choice,
// which is remembered between runs of the program.
#pragma once

#include <string>

#include "settings_store.h"
#include "windows_api.h"

namespace hushtail::win {

class WindowMenu {
  public:
    WindowMenu(HWND window, const SettingsStore& settings);

    // Appends a separator, the About item (when aboutText is not empty) and the padding-only
    // item, checked as last remembered.
    void AppendItems(const std::wstring& aboutText);
    bool PaddingOnly() const { return paddingOnly_; }
    // The padding-only item's command: checks or unchecks it, and remembers that.
    void TogglePaddingOnly();

  private:
    HWND window_;
    const SettingsStore& settings_;
    bool paddingOnly_ = false;
};

}  // namespace hushtail::win
