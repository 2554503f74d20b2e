// Dropped items taken in as any window takes them: real files searched and inspected on the
// controller's threads, and the window's ticks played by the test.
#include "intake_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "deep_folders.h"
#endif
#include "dsf_writer.h"
#include "file_list.h"
#include "run_controller.h"

namespace {

namespace fs = std::filesystem;
using hushtail::IntakeController;

// Records what the controller tells the window and the insertions the list is told of.
class FakeWindow : public IntakeController::Window, public hushtail::FileListObserver {
  public:
    // Whether the controller counted itself as taking in when it said so.
    void BeginIntake() override {
        events.push_back(controller != nullptr && controller->IsTakingIn() ? "begin" : "begin?");
    }
    void ShowIntake(const std::string& path, int found) override {
        lastPath = path;
        counts.push_back(found);
    }
    void EndIntake() override {
        events.push_back(controller != nullptr && !controller->IsTakingIn() ? "end" : "end?");
    }
    void Inform(const std::string& text, const std::string& caption) override {
        informs.push_back(caption + ": " + text);
        // A message box runs an event loop of its own, and the window's ticks go on in it.
        if (controller != nullptr) {
            controller->OnTick();
        }
    }
    void BeginInsertRows(int first, int last) override { insertions.push_back(last - first + 1); }

    IntakeController* controller = nullptr;
    std::vector<std::string> events;
    std::vector<int> counts;
    std::string lastPath;
    std::vector<std::string> informs;
    std::vector<int> insertions;
};

class IntakeControllerTest : public ::testing::Test {
  protected:
    IntakeControllerTest() : list_(&window_), intake_(list_, window_) {
        window_.controller = &intake_;
    }

    fs::path WriteDsf(const fs::path& relative) {
        const fs::path path = dir_.path() / relative;
        fs::create_directories(path.parent_path());
        dsftest::WriteFile(path, dsftest::BuildDsf(dsftest::SampleData(64, 8)));
        return path;
    }
    fs::path WriteText(const fs::path& relative) {
        const fs::path path = dir_.path() / relative;
        fs::create_directories(path.parent_path());
        dsftest::WriteFile(path, {'n', 'o'});
        return path;
    }
    // The window's ticks until the intake has ended; false on a timeout.
    bool TickUntilIdle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (intake_.IsTakingIn()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            intake_.OnTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < list_.Count(); ++row) {
            names.push_back(list_.Text(row, 0));
        }
        return names;
    }

    dsftest::TempDir dir_;
    FakeWindow window_;
    hushtail::FileList list_;
    IntakeController intake_;
};

std::string Track(int i) {
    return std::string("t") + std::to_string(i);
}

// A loose file and then a folder of 1,200 tracks: the rows come in the drop's order and the
// folder's natural name order, a few hundred at a time, and the count reaches every file.
TEST_F(IntakeControllerTest, RowsComeInDropOrderAFewHundredAtATime) {
    const fs::path single = WriteDsf("single.dsf");
    constexpr int kTracks = 1200;
    std::vector<std::string> expected = {"single"};
    for (int i = 1; i <= kTracks; ++i) {
        WriteDsf(fs::path("Album") / (Track(i) + ".dsf"));
        expected.push_back(Track(i));
    }
    intake_.Add({single, dir_.path() / "Album"});
    EXPECT_TRUE(intake_.IsTakingIn());
    ASSERT_TRUE(TickUntilIdle());

    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(window_.events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(window_.counts.back(), kTracks + 1);
    EXPECT_EQ(window_.lastPath, dsf::PathText(dir_.path() / "Album" / (Track(kTracks) + ".dsf")));
    EXPECT_GE(window_.insertions.size(), 3u);
    for (const int rows : window_.insertions) {
        EXPECT_LE(rows, static_cast<int>(IntakeController::kRowsPerTick));
    }
    EXPECT_TRUE(window_.informs.empty());
}

// A drop made while another is being taken in comes after it, and the intake ends once.
TEST_F(IntakeControllerTest, ASecondDropIsTakenInAfterTheFirst) {
    for (int i = 1; i <= 300; ++i) {
        WriteDsf(fs::path("A") / (Track(i) + ".dsf"));
    }
    const fs::path late = WriteDsf("late.dsf");
    intake_.Add({dir_.path() / "A"});
    intake_.Add({late, dir_.path() / "A" / "t1.dsf"});
    ASSERT_TRUE(TickUntilIdle());
    ASSERT_EQ(list_.Count(), 301);
    EXPECT_EQ(list_.Text(0, 0), "t1");
    EXPECT_EQ(list_.Text(300, 0), "late");
    EXPECT_EQ(window_.events, (std::vector<std::string>{"begin", "end"}));
}

// The refusals of one drop are one message at its end, whatever ticks come while it shows:
// a lone refusal keeps its own text, several are named up to five with how many more.
TEST_F(IntakeControllerTest, TheRefusalsOfADropAreOneMessage) {
    const fs::path loose = WriteText("notes.txt");
    std::vector<fs::path> refused;
    for (int i = 1; i <= 8; ++i) {
        refused.push_back(WriteText(fs::path("old.dsf files") / (Track(i) + ".txt")));
    }
    WriteDsf(fs::path("old.dsf files") / "t9.dsf");
    const std::string caption = "DSFファイル読み込み失敗: ";

    intake_.Add({loose});
    intake_.Add({dir_.path() / "old.dsf files"});
    ASSERT_TRUE(TickUntilIdle());

    std::string several = caption + "次の8件のファイルはDSFファイルではありません。\n";
    for (int i = 0; i < 5; ++i) {
        several += '\n';
        several += dsf::PathText(refused[static_cast<std::size_t>(i)]);
    }
    several += "\nほか3件";
    EXPECT_EQ(window_.informs,
              (std::vector<std::string>{
                  caption + dsf::PathText(loose) + "はDSFファイルではありません", several}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"t9"}));
    EXPECT_EQ(window_.counts.back(), 10);
}

#ifndef _WIN32
// Folders nested deeper than the system can name, which stops root too, are named with the
// system's reason after the files' part of the drop's message: a lone one in a sentence of its
// own, several as a list. They are no files found, and the rest of the drop is taken in.
TEST_F(IntakeControllerTest, FoldersThatCannotBeSearchedAreNamedAfterTheFiles) {
    const fs::path loose = WriteText("notes.txt");
    WriteDsf("lib/a.dsf");
    std::vector<std::unique_ptr<dsftest::DeepFolders>> chains;
    for (int i = 1; i <= 7; ++i) {
        chains.push_back(std::make_unique<dsftest::DeepFolders>(dir_.path() / "lib",
                                                                "deep" + std::to_string(i)));
    }
    const dsftest::DeepFolders lone(dir_.path() / "single");
    const std::string reason = std::make_error_code(std::errc::filename_too_long).message();
    const std::string caption = "DSFファイル読み込み失敗: ";

    intake_.Add({loose, dir_.path() / "lib"});
    intake_.Add({dir_.path() / "single"});
    ASSERT_TRUE(TickUntilIdle());

    std::string several = caption + dsf::PathText(loose) + "はDSFファイルではありません\n\n" +
                          "次の7件のフォルダを検索できませんでした。\n";
    for (std::size_t i = 0; i < 5; ++i) {
        several += "\n" + dsf::PathText(chains[i]->FirstTooDeep()) + "（" + reason + "）";
    }
    several += "\nほか2件";
    EXPECT_EQ(window_.informs,
              (std::vector<std::string>{several, caption + dsf::PathText(lone.FirstTooDeep()) +
                                                     "を検索できませんでした（" + reason + "）"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(window_.counts.back(), 2);
    EXPECT_EQ(window_.lastPath, dsf::PathText(dir_.path() / "lib" / "a.dsf"));
}
#endif

// A stop ends the intake at once: nothing more comes in, the drops waiting are dropped, and
// the next drop is taken in as usual.
TEST_F(IntakeControllerTest, AStopEndsTheIntakeAndTheDropsWaiting) {
    for (int i = 1; i <= 1500; ++i) {
        WriteDsf(fs::path("A") / (Track(i) + ".dsf"));
    }
    const fs::path late = WriteDsf("late.dsf");
    intake_.Add({dir_.path() / "A"});
    intake_.Add({late});
    while (list_.Count() == 0) {
        intake_.OnTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    intake_.Stop();
    const int listed = list_.Count();
    EXPECT_FALSE(intake_.IsTakingIn());
    EXPECT_EQ(window_.events, (std::vector<std::string>{"begin", "end"}));
    intake_.OnTick();
    EXPECT_EQ(list_.Count(), listed);
    EXPECT_LT(listed, 1500);

    intake_.Add({late});
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(list_.Count(), listed + 1);
    EXPECT_EQ(list_.Text(listed, 0), "late");
}

// A window closing ends its intake without a message for the refusals met so far.
TEST_F(IntakeControllerTest, AClosingWindowAbandonsTheIntakeInSilence) {
    const fs::path text = WriteText("notes.txt");
    // More than one tick takes, so the refusal is met before the drop's end.
    for (int i = 1; i <= 600; ++i) {
        WriteDsf(fs::path("A") / (Track(i) + ".dsf"));
    }
    intake_.Add({text, dir_.path() / "A"});
    while (window_.counts.empty()) {
        intake_.OnTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(intake_.IsTakingIn());
    intake_.Abandon();
    EXPECT_FALSE(intake_.IsTakingIn());
    EXPECT_EQ(window_.events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_TRUE(window_.informs.empty());
}

// The same file twice in one drop, or again in a later one, is one row and no message; a
// relative path is made full first.
TEST_F(IntakeControllerTest, DuplicatesArePassedOverInSilence) {
    const fs::path track = WriteDsf("a.dsf");
    const dsftest::CurrentDir inside(dir_.path());
    intake_.Add({track, "a.dsf", "./a.dsf"});
    intake_.Add({});
    intake_.Add({track});
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(list_.PathOf(0), track);
    EXPECT_TRUE(window_.informs.empty());
}

// A window closing during an intake takes the controller with it: it stops the search and
// waits for the inspections in hand, and what was shown is what was listed.
TEST(IntakeControllerEndTest, GoingAwayDuringAnIntakeEndsIt) {
    dsftest::TempDir dir;
    for (int i = 1; i <= 500; ++i) {
        dsftest::WriteFile(dir / (Track(i) + ".dsf"), dsftest::BuildDsf(dsftest::SampleData(64)));
    }
    FakeWindow window;
    hushtail::FileList list(&window);
    {
        IntakeController intake(list, window);
        intake.Add({dir.path()});
        intake.OnTick();
    }
    EXPECT_EQ(list.Count(), window.counts.empty() ? 0 : window.counts.back());
}

// No run starts while an intake is going on.
class SilentRunWindow : public hushtail::RunController::Window {
  public:
    void ShowStep(const std::string&, int, int) override {}
    bool Ask(const std::string&, const std::string&, hushtail::AskStyle) override { return true; }
    void Inform(const std::string&, const std::string&) override {}
    bool ContinueRequested() const override { return true; }
    void BeginBusy() override { ++busy; }
    void EndBusy() override {}
    void RequestStop() override {}
    void WakeUiThread() override {}
    void CloseNow() override {}
    std::optional<hushtail::MainControl> FocusedControl() const override { return {}; }
    void FocusControl(hushtail::MainControl) override {}
    int busy = 0;
};

TEST_F(IntakeControllerTest, NoRunStartsDuringAnIntake) {
    list_.AppendRow(hushtail::ListedFileOf(dsf::InspectDsf(WriteDsf("listed.dsf"))));
    SilentRunWindow runWindow;
    hushtail::RunController runs(list_, runWindow, &intake_);
    intake_.Add({WriteDsf("more.dsf")});
    runs.RunAll({dir_.path() / "out", dsf::SilenceMode::kTail});
    runs.RunSelected({0}, {dir_.path() / "out", dsf::SilenceMode::kTail});
    EXPECT_FALSE(runs.IsRunning());
    EXPECT_EQ(runWindow.busy, 0);
    ASSERT_TRUE(TickUntilIdle());
}

}  // namespace
