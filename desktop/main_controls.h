// Which of the main window's controls a person may use while runs and intakes come and go,
// the same in every window: each window switches its own controls as these say.
#pragma once

#include <array>

#include "main_layout.h"

namespace hushtail {

// What the main window is doing.
struct WindowActivity {
    bool running = false;   // between a run's BeginBusy and EndBusy
    bool takingIn = false;  // an intake is taking items in
};

// The controls runs and intakes switch, in the order the windows switch them.
inline constexpr std::array<MainControl, 5> kSwitchedControls = {
    MainControl::kRunAll, MainControl::kDeleteAll, MainControl::kRun,
    MainControl::kDelete, MainControl::kBrowse,
};

// A run switches the five buttons off; an intake only the run buttons, since no run may
// start before its rows are in. The list and the output folder field stay usable.
bool MayUse(MainControl control, WindowActivity activity);
// Items may be dropped at any time but during a run.
bool TakesDrops(WindowActivity activity);
// The picture of a track's end is of one file, and of none that a run may be changing as it is
// read. An intake only adds rows, so it does not stand in the way.
bool MayShowTail(int selectedRows, WindowActivity activity);

}  // namespace hushtail
