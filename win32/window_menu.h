// The main window's own items in its system menu: the About box, the padding-only choice and
// the repair in place, both remembered between runs of the program, and the picture of the
// selected file's end.
#pragma once

#include <string>

#include "run_controller.h"
#include "settings_store.h"
#include "windows_api.h"

namespace hushtail::win32 {

class WindowMenu {
  public:
    WindowMenu(HWND window, const SettingsStore& settings);

    // Appends a separator, the About item (when aboutText is not empty), the padding-only item
    // and the repair in place, checked as last remembered, the latter greyed unless
    // padding-only is checked; and the picture's item, greyed.
    void AppendItems(const std::wstring& aboutText);
    bool PaddingOnly() const { return paddingOnly_; }
    // Runs repair the files themselves: the item checked where the mode allows it.
    bool InPlace() const { return RepairsInPlace(SilenceModeOf(paddingOnly_), inPlace_); }
    // The padding-only item's command: checks or unchecks it, remembers that, and makes the
    // repair in place usable or greyed.
    void TogglePaddingOnly();
    // The repair in place's command: checks or unchecks it and remembers that; nothing while
    // the item is greyed.
    void ToggleInPlace();
    // The picture's item, usable as the window's rule says (MayShowTail).
    void SetTailPlotUsable(bool usable) const;

  private:
    HWND window_;
    const SettingsStore& settings_;
    bool paddingOnly_ = false;
    bool inPlace_ = false;
};

}  // namespace hushtail::win32
