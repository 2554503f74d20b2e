// The main window's own items in its system menu: the About box, the padding-only choice and
// the join of albums, both remembered between runs of the program, the repair in place, off
// at every start, and the picture of the selected file's end.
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
    // and the join, checked as last remembered, with the repair in place between them, off;
    // the last two greyed unless padding-only is checked; and the picture's item, greyed.
    void AppendItems(const std::wstring& aboutText);
    bool PaddingOnly() const { return paddingOnly_; }
    // Runs repair the files themselves: the item checked where the mode allows it.
    bool InPlace() const { return RepairsInPlace(SilenceModeOf(paddingOnly_), inPlace_); }
    // Runs join each folder's tracks: the item checked where the mode allows it.
    bool Gapless() const { return JoinsAlbums(SilenceModeOf(paddingOnly_), gapless_); }
    // The padding-only item's command: checks or unchecks it, remembers that, and makes the
    // repair in place and the join usable or greyed.
    void TogglePaddingOnly();
    // The repair in place's command: checks or unchecks it, for this window only; nothing
    // while the item is greyed.
    void ToggleInPlace();
    // The join's command, as the repair in place's, and remembered.
    void ToggleGapless();
    // The picture's item, usable as the window's rule says (MayShowTail).
    void SetTailPlotUsable(bool usable) const;

  private:
    HWND window_;
    const SettingsStore& settings_;
    bool paddingOnly_ = false;
    bool inPlace_ = false;
    bool gapless_ = false;
};

}  // namespace hushtail::win32
