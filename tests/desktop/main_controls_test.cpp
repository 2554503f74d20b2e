// Which of the main window's controls may be used as runs and intakes come and go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_controls.h"

namespace {

using hushtail::MainControl;
using hushtail::WindowActivity;

// The controls usable in each state, in the order of the enumeration.
std::vector<MainControl> UsableIn(WindowActivity activity) {
    std::vector<MainControl> usable;
    for (const MainControl control : hushtail::kMainControls) {
        if (hushtail::MayUse(control, activity)) {
            usable.push_back(control);
        }
    }
    return usable;
}

TEST(MainControlsTest, RunsSwitchEveryButtonOffAndIntakesOnlyTheRunButtons) {
    const std::vector<MainControl> all(hushtail::kMainControls.begin(),
                                       hushtail::kMainControls.end());
    const std::vector<MainControl> fields = {MainControl::kList, MainControl::kOutputLabel,
                                             MainControl::kOutputFolder};
    struct Case {
        WindowActivity activity;
        std::vector<MainControl> usable;
        bool drops;
    };
    const Case cases[] = {
        {{false, false}, all, true},
        {{false, true},
         {MainControl::kList, MainControl::kDelete, MainControl::kDeleteAll,
          MainControl::kOutputLabel, MainControl::kOutputFolder, MainControl::kBrowse},
         true},
        {{true, false}, fields, false},
        {{true, true}, fields, false},
    };
    for (const Case& c : cases) {
        const std::string state = std::string(c.activity.running ? "running" : "idle") +
                                  (c.activity.takingIn ? ", taking in" : "");
        EXPECT_EQ(UsableIn(c.activity), c.usable) << state;
        EXPECT_EQ(hushtail::TakesDrops(c.activity), c.drops) << state;
    }
}

// The picture of a track's end: of exactly one row, and never while a run may change it.
TEST(MainControlsTest, TailPictureNeedsOneSelectedRowAndNoRun) {
    struct Case {
        int selected;
        WindowActivity activity;
        bool usable;
    };
    const Case cases[] = {
        {1, {false, false}, true},  {1, {false, true}, true},  {0, {false, false}, false},
        {2, {false, false}, false}, {1, {true, false}, false}, {1, {true, true}, false},
        {0, {true, false}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hushtail::MayShowTail(c.selected, c.activity), c.usable)
            << c.selected << " selected, running " << c.activity.running << ", taking in "
            << c.activity.takingIn;
    }
}

}  // namespace
