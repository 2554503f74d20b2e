#include "main_controls.h"

#include <algorithm>

namespace hushtail {

bool MayUse(MainControl control, WindowActivity activity) {
    if (std::find(kSwitchedControls.begin(), kSwitchedControls.end(), control) ==
        kSwitchedControls.end()) {
        return true;
    }
    const bool runButton = control == MainControl::kRunAll || control == MainControl::kRun;
    return !activity.running && !(runButton && activity.takingIn);
}

bool TakesDrops(WindowActivity activity) {
    return !activity.running;
}

bool MayShowTail(int selectedRows, WindowActivity activity) {
    return selectedRows == 1 && !activity.running;
}

}  // namespace hushtail
