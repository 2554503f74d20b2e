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

}  // namespace
