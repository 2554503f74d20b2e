// Where the main window's controls stand for a given client size, in pixels: the list fills
// the width and all but the bottom 60 pixels, the four buttons form a row along its right
// end, and the output folder row runs along the bottom edge. Laid out again on every size
// change; there is no minimum size.
#pragma once

#include <array>

namespace hushtail {

enum class MainControl {
    kList,
    kDelete,
    kRun,
    kDeleteAll,
    kRunAll,
    kOutputLabel,
    kOutputFolder,
    kBrowse,
};

// Every control of the main window, in the order of the enumeration.
inline constexpr std::array<MainControl, 8> kMainControls = {
    MainControl::kList,         MainControl::kDelete, MainControl::kRun,
    MainControl::kDeleteAll,    MainControl::kRunAll, MainControl::kOutputLabel,
    MainControl::kOutputFolder, MainControl::kBrowse,
};

struct ControlRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ControlRect&) const = default;
};

struct PlacedControl {
    MainControl control;
    ControlRect rect;
};

// The eight controls in the order they are moved.
std::array<PlacedControl, 8> LayOutMainWindow(int clientWidth, int clientHeight);

}  // namespace hushtail
