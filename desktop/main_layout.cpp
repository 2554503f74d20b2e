// The main window's layout table.
#include "main_layout.h"

namespace hushtail {

std::array<PlacedControl, 8> LayOutMainWindow(int w, int h) {
    return {{
        {MainControl::kList, {0, 0, w, h - 60}},
        {MainControl::kDelete, {w - 85, h - 55, 80, 20}},
        {MainControl::kRun, {w - 170, h - 55, 80, 20}},
        {MainControl::kDeleteAll, {w - 255, h - 55, 80, 20}},
        {MainControl::kRunAll, {w - 340, h - 55, 80, 20}},
        {MainControl::kOutputLabel, {w - 350, h - 21, 80, 20}},
        {MainControl::kOutputFolder, {w - 310, h - 25, 240, 20}},
        {MainControl::kBrowse, {w - 65, h - 25, 60, 20}},
    }};
}

}  // namespace hushtail
