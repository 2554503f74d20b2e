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

}  // namespace hushtail
