// Batch runs through the run controller as any window drives them: real files converted on
// the worker, the window's questions answered by the test on its own thread, which serves
// the wake-ups as an event loop would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dsf_writer.h"
#include "file_list.h"
#include "join_journal.h"
#include "regular_file.h"
#include "run_controller.h"

namespace {

namespace fs = std::filesystem;
using hushtail::RunController;

constexpr std::size_t kSampleBytes = 12000;

// Lists the file as the intake does once it has inspected it.
void List(hushtail::FileList& list, const fs::path& path) {
    list.AppendRow(hushtail::ListedFileOf(dsf::InspectDsf(path)));
}

// A window that records what it was asked, answers questions with a fixed answer, and
// serves the controller's wake-ups when the test pumps.
class FakeWindow : public RunController::Window {
  public:
    void Attach(RunController& controller) { controller_ = &controller; }

    void BeginBusy() override {
        events.push_back("busy");
        busyAtBegin = controller_->IsBusy();
        // As a window does when the clicked button is switched off.
        if (focused) {
            focused = hushtail::MainControl::kOutputFolder;
        }
    }
    void EndBusy() override {
        events.push_back("idle");
        busyAtEnd = controller_->IsBusy();
        continue_ = true;
    }
    void ShowStep(const std::string& path, int k, int total) override {
        counters.push_back(std::to_string(k) + "/" + std::to_string(total));
        paths.push_back(path);
        if (onStep) {
            onStep(static_cast<int>(counters.size()));
        }
    }
    bool Ask(const std::string& text, const std::string&, hushtail::AskStyle style) override {
        questions.push_back(text);
        styles.push_back(style);
        return answer;
    }
    void Inform(const std::string& text, const std::string& caption) override {
        informs.push_back(caption + ": " + text);
    }
    bool ContinueRequested() const override { return continue_; }
    void RequestStop() override { continue_ = false; }
    void WakeUiThread() override {
        {
            const std::lock_guard lock(mutex_);
            ++wakes_;
        }
        woken_.notify_one();
    }
    void CloseNow() override { events.push_back("closed"); }
    void RunFinished() override { events.push_back("finished"); }
    std::optional<hushtail::MainControl> FocusedControl() const override { return focused; }
    void FocusControl(hushtail::MainControl control) override {
        focused = control;
        events.push_back("focus");
    }

    // The event loop: serves wake-ups until the run has finished; false on a timeout.
    bool PumpUntilFinished() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (controller_->IsRunning()) {
            std::unique_lock lock(mutex_);
            if (!woken_.wait_until(lock, deadline, [this] { return wakes_ > 0; })) {
                return false;
            }
            --wakes_;
            lock.unlock();
            controller_->OnWake();
        }
        return true;
    }

    bool answer = false;
    std::optional<hushtail::MainControl> focused;
    bool busyAtBegin = false;
    bool busyAtEnd = true;
    // Called on the UI thread as file n (1-based) of the run is shown.
    std::function<void(int)> onStep;
    std::vector<std::string> events;
    std::vector<std::string> counters;
    std::vector<std::string> paths;
    std::vector<std::string> questions;
    std::vector<hushtail::AskStyle> styles;  // one for each question
    std::vector<std::string> informs;

  private:
    RunController* controller_ = nullptr;
    std::atomic<bool> continue_ = true;
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
};

class RunControllerTest : public ::testing::Test {
  protected:
    RunControllerTest() : controller_(list_, window_) { window_.Attach(controller_); }

    // Files f0..f(n-1) in dir/Album, listed in that order.
    void ListFiles(int count) {
        for (int i = 0; i < count; ++i) {
            const fs::path path = dir_ / "Album" / (std::string("f") + std::to_string(i) + ".dsf");
            fs::create_directories(path.parent_path());
            dsftest::WriteFile(path, dsftest::BuildDsf(dsftest::SampleData(kSampleBytes, 100 + i)));
            sources_.push_back(path);
            List(list_, path);
        }
        ASSERT_EQ(list_.Count(), count);
        fs::create_directories(Out());
    }
    fs::path Out() const { return dir_ / "out"; }
    fs::path CopyOf(int i) const {
        return Out() / (std::string("f") + std::to_string(i) + "_Hushtail.dsf");
    }
    RunController::Choices Choices() const { return {Out(), dsf::SilenceMode::kTail}; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < list_.Count(); ++row) {
            names.push_back(list_.Text(row, 0));
        }
        return names;
    }
    static std::string Done(int converted) {
        return std::string("処理完了: ") + std::to_string(converted) + "件の処理を実行しました";
    }

    dsftest::TempDir dir_;
    hushtail::FileList list_;
    FakeWindow window_;
    RunController controller_;
    std::vector<fs::path> sources_;
};

// The second file has gone from the disk since it was listed: its copy fails, its row stays,
// and the counter does not move on for it.
TEST_F(RunControllerTest, AllRowsWithTheSecondFailing) {
    ListFiles(3);
    fs::remove(sources_[1]);
    controller_.RunAll(Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    EXPECT_EQ(controller_.RunMode(), hushtail::RunMode::kAll);
    EXPECT_EQ(window_.counters, (std::vector<std::string>{"1/3", "2/3", "2/3"}));
    EXPECT_EQ(window_.paths[0], dsf::PathText(sources_[0]));
    EXPECT_EQ(Names(), (std::vector<std::string>{"f1"}));
    EXPECT_EQ(window_.events, (std::vector<std::string>{"busy", "idle", "finished"}));
    ASSERT_EQ(window_.informs.size(), 2u);
    EXPECT_EQ(window_.informs[0],
              "DSFファイル読み込み失敗: " + dsf::PathText(sources_[1]) + "を読み込めませんでした");
    EXPECT_EQ(window_.informs[1], Done(2));
    EXPECT_TRUE(fs::exists(CopyOf(0)));
    EXPECT_TRUE(fs::exists(CopyOf(2)));
}

// The window is busy from BeginBusy to EndBusy, and the control that had the focus when the
// run began gets it back once the window is idle, though switching the clicked button off
// moved it on.
TEST_F(RunControllerTest, TheFocusComesBackOnceTheWindowIsIdle) {
    ListFiles(1);
    window_.focused = hushtail::MainControl::kRunAll;
    controller_.RunAll(Choices());
    EXPECT_EQ(window_.focused, hushtail::MainControl::kOutputFolder);
    ASSERT_TRUE(window_.PumpUntilFinished());
    EXPECT_EQ(window_.focused, hushtail::MainControl::kRunAll);
    EXPECT_EQ(window_.events, (std::vector<std::string>{"busy", "idle", "focus", "finished"}));
    EXPECT_TRUE(window_.busyAtBegin);
    EXPECT_FALSE(window_.busyAtEnd);
    EXPECT_FALSE(controller_.IsBusy());
}

// When the end is reported: a run of all rows whenever it took up a file, a run of selected
// rows only when it converted one.
TEST_F(RunControllerTest, TheEndIsReportedAsEachKindOfRunWants) {
    ListFiles(3);
    for (const fs::path& source : sources_) {
        fs::remove(source);
    }
    controller_.RunSelected({1}, Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    EXPECT_EQ(controller_.RunMode(), hushtail::RunMode::kSelected);
    EXPECT_EQ(window_.informs.size(), 1u);  // the failure only
    controller_.RunAll(Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    ASSERT_EQ(window_.informs.size(), 5u);
    EXPECT_EQ(window_.informs.back(), Done(0));
    EXPECT_EQ(list_.Count(), 3);
}

// A row converts its own file: a name that is not valid UTF-8 is copied from itself, and its row
// leaves the list, though another file is named as its text shows it.
TEST_F(RunControllerTest, ANameThatIsNotUtf8IsConvertedFromItsOwnFile) {
#if defined(_WIN32)
    GTEST_SKIP() << "names on Windows are UTF-16";
#endif
    const fs::path own = dir_ / "caf\xFF.dsf";
    const fs::path shown = dir_ / "caf\xEF\xBF\xBD.dsf";
    const dsftest::Bytes ownBytes = dsftest::BuildDsf(dsftest::SampleData(kSampleBytes, 7));
    const dsftest::Bytes shownBytes = dsftest::BuildDsf(dsftest::SampleData(kSampleBytes, 9));
    dsftest::WriteFile(own, ownBytes);
    dsftest::WriteFile(shown, shownBytes);
    List(list_, own);
    List(list_, shown);
    fs::create_directories(Out());

    controller_.RunSelected({0}, Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    // The step shows the name as valid UTF-8, which is the other name.
    EXPECT_EQ(window_.paths, (std::vector<std::string>{dsf::PathText(shown)}));
    EXPECT_EQ(window_.informs, (std::vector<std::string>{Done(1)}));
    EXPECT_FALSE(fs::exists(Out() / "caf\xEF\xBF\xBD_Hushtail.dsf"));
    const fs::path copy = Out() / "caf\xFF_Hushtail.dsf";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(dsftest::ReadFile(copy), dsftest::Silenced(ownBytes, kSampleBytes));
    EXPECT_EQ(dsftest::ReadFile(shown), shownBytes);
    ASSERT_EQ(list_.Count(), 1);
    EXPECT_EQ(list_.PathOf(0), shown);
}

// Rows 2, 3 and 4 of five, given in any order, go in list order; nothing else is touched.
TEST_F(RunControllerTest, SelectedRowsRunInListOrder) {
    ListFiles(5);
    controller_.RunSelected({3, 1, 2, 7, -1}, Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    EXPECT_EQ(window_.paths,
              (std::vector<std::string>{dsf::PathText(sources_[1]), dsf::PathText(sources_[2]),
                                        dsf::PathText(sources_[3])}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"f0", "f4"}));
    EXPECT_EQ(window_.informs, (std::vector<std::string>{Done(3)}));
    EXPECT_FALSE(fs::exists(CopyOf(0)));
}

// The stop asked for during the third of five files: that file is finished, the rest stay.
TEST_F(RunControllerTest, StopTakesEffectAfterTheFileInHand) {
    ListFiles(5);
    window_.onStep = [this](int n) {
        if (n == 3) {
            window_.RequestStop();
        }
    };
    controller_.RunAll(Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    EXPECT_EQ(Names(), (std::vector<std::string>{"f3", "f4"}));
    EXPECT_EQ(window_.informs, (std::vector<std::string>{Done(3)}));
    EXPECT_TRUE(window_.ContinueRequested());  // set again for the next run
}

// Closing during a run stops it after the file in hand; the window closes when the run has
// ended, without the report.
TEST_F(RunControllerTest, ClosingDuringARunClosesOnceItHasEnded) {
    ListFiles(3);
    window_.onStep = [this](int n) {
        if (n == 1) {
            EXPECT_FALSE(controller_.RequestClose());
        }
    };
    controller_.RunAll(Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    EXPECT_EQ(window_.events, (std::vector<std::string>{"busy", "idle", "finished", "closed"}));
    EXPECT_TRUE(window_.informs.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_TRUE(controller_.RequestClose());
}

// The overwrite question: No keeps the old copy and the row, Yes replaces it.
TEST_F(RunControllerTest, AnExistingCopyIsReplacedOnlyOnYes) {
    ListFiles(1);
    dsftest::WriteFile(CopyOf(0), {1, 2, 3});
    controller_.RunAll(Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    ASSERT_EQ(window_.questions.size(), 1u);
    EXPECT_EQ(window_.questions[0],
              dsf::PathText(CopyOf(0)) + "は既に存在します。上書きしますか？");
    // The program's own question keeps its box as it always was: Yes the default, no icon.
    EXPECT_EQ(window_.styles, std::vector{hushtail::AskStyle::kPlain});
    EXPECT_EQ(dsftest::ReadFile(CopyOf(0)), (dsftest::Bytes{1, 2, 3}));
    EXPECT_EQ(list_.Count(), 1);

    window_.answer = true;
    controller_.RunAll(Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    EXPECT_EQ(dsftest::ReadFile(CopyOf(0)),
              dsftest::Silenced(dsftest::ReadFile(sources_[0]), kSampleBytes));
    EXPECT_EQ(list_.Count(), 0);
}

// With an output folder chosen, every copy goes into it: the second "01.dsf" of a run fails
// and keeps its row, and the first's copy stands.
TEST_F(RunControllerTest, ARunNeverReplacesACopyItMadeItself) {
    std::vector<dsftest::Bytes> contents;
    for (const char* album : {"A", "B"}) {
        const fs::path path = dir_ / album / "01.dsf";
        fs::create_directories(path.parent_path());
        contents.push_back(dsftest::BuildDsf(dsftest::SampleData(kSampleBytes, album[0])));
        dsftest::WriteFile(path, contents.back());
        List(list_, path);
    }
    window_.answer = true;
    controller_.RunAll(Choices());
    ASSERT_TRUE(window_.PumpUntilFinished());
    const fs::path copy = Out() / "01_Hushtail.dsf";
    EXPECT_TRUE(window_.questions.empty());
    EXPECT_EQ(window_.informs,
              (std::vector<std::string>{"DSFファイル書き込み失敗: " + dsf::PathText(copy) +
                                            "は、この実行で別のファイルから作成済みです",
                                        Done(1)}));
    ASSERT_EQ(list_.Count(), 1);
    EXPECT_EQ(list_.PathOf(0), dir_ / "B" / "01.dsf");
    EXPECT_EQ(dsftest::ReadFile(copy), dsftest::Silenced(contents[0], kSampleBytes));
}

// With the repair in place chosen (and the padding-only mode), a run asks once whether to
// change the files themselves, with No the default and the warning icon: No leaves everything
// as it was, Yes repairs them where they stand, without an output folder, and their rows leave
// the list.
TEST_F(RunControllerTest, InPlaceRunsAskOnceAndRepairTheFilesThemselves) {
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::BlockedSampleData(2, 4096, 5000, 2);
    fixture.sampleCount = 5000 * 8;
    const dsftest::Bytes original = dsftest::BuildDsf(fixture);
    for (const char* name : {"a.dsf", "b.dsf"}) {
        dsftest::WriteFile(dir_ / name, original);
        List(list_, dir_ / name);
    }
    RunController::Choices inPlace{Out(), dsf::SilenceMode::kPaddingOnly, true};

    controller_.RunAll(inPlace);
    EXPECT_FALSE(controller_.IsRunning());
    EXPECT_EQ(window_.questions,
              (std::vector<std::string>{"2件のファイルそのものを書き換えて修復します。コピーは作成"
                                        "しません。よろしいですか？"}));
    EXPECT_EQ(window_.styles, std::vector{hushtail::AskStyle::kCautious});
    EXPECT_TRUE(window_.events.empty());
    EXPECT_EQ(dsftest::ReadFile(dir_ / "a.dsf"), original);
    EXPECT_EQ(list_.Count(), 2);

    window_.answer = true;
    controller_.RunSelected({1}, inPlace);
    ASSERT_TRUE(window_.PumpUntilFinished());
    EXPECT_EQ(window_.questions.size(), 2u);
    EXPECT_EQ(window_.questions.back().substr(0, 1), "1");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(dsftest::ReadFile(dir_ / "a.dsf"), original);
    const dsftest::Bytes repaired = dsftest::ReadFile(dir_ / "b.dsf");
    EXPECT_NE(repaired, original);
    EXPECT_EQ(repaired.size(), original.size());
    EXPECT_FALSE(fs::exists(Out()));
    EXPECT_EQ(window_.informs, (std::vector<std::string>{Done(1)}));

    // The tail mode never runs in place: the choice is passed over, and copies are made.
    controller_.RunAll({Out(), dsf::SilenceMode::kTail, true});
    ASSERT_TRUE(window_.PumpUntilFinished());
    EXPECT_EQ(window_.questions.size(), 2u);
    EXPECT_TRUE(fs::exists(Out() / "a_Hushtail.dsf"));
    EXPECT_EQ(dsftest::ReadFile(dir_ / "a.dsf"), original);
}

// Runs that join albums: Album/01.dsf (one block and 1000 bytes per channel) hands its 1000
// bytes to Album/02.dsf (3000 bytes); Single/s.dsf, listed between them, is alone in its folder.
class GaplessRunTest : public RunControllerTest {
  protected:
    GaplessRunTest() {
        first_ = Track("Album/01.dsf", 4096 + 1000, 2);
        single_ = Track("Single/s.dsf", 5000, 2);
        second_ = Track("Album/02.dsf", 3000, 1);
        fs::create_directories(Out());
    }

    fs::path Track(const std::string& relative, std::uint64_t audioBytes, std::uint64_t groups) {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        dsftest::WriteFile(path, dsftest::BuildDsf(dsftest::TrackOfAlbum(audioBytes, groups)));
        originals_.push_back(dsftest::ReadFile(path));
        List(list_, path);
        return path;
    }
    RunController::Choices Gapless(dsf::SilenceMode mode = dsf::SilenceMode::kPaddingOnly) const {
        return {Out(), mode, false, true};
    }
    fs::path CopyOf(const char* name) const {
        return Out() / (std::string(name) + "_Hushtail.dsf");
    }
    static std::uint64_t SampleCountOf(const fs::path& file) {
        return dsf::InspectDsf(file).sampleCount.value_or(0);
    }
    // The report at the end with the albums not joined, each its folder and reason.
    static std::string Report(int converted, const std::vector<std::string>& albums) {
        std::string text = Done(converted);
        if (!albums.empty()) {
            text += "\n\n次の" + std::to_string(albums.size()) +
                    "件のフォルダは曲間をつなぎませんでした。";
        }
        for (const std::string& album : albums) {
            text += "\n\n" + album;
        }
        return text;
    }
    void ExpectSourcesKept() const {
        const std::vector<fs::path> sources = {first_, single_, second_};
        for (std::size_t i = 0; i < sources.size(); ++i) {
            EXPECT_EQ(dsftest::ReadFile(sources[i]), originals_[i]) << sources[i];
        }
    }

    fs::path first_;
    fs::path single_;
    fs::path second_;
    std::vector<dsftest::Bytes> originals_;
};

// The album is taken up where its first row stands and joined: the first copy ends on its
// last whole block, the second starts with the fragment. The lone track is copied in the
// padding-only mode, and the report names its folder with the reason.
TEST_F(GaplessRunTest, AnAlbumIsJoinedAndALoneTrackIsNamedInTheReport) {
    controller_.RunAll(Gapless());
    ASSERT_TRUE(window_.PumpUntilFinished());

    EXPECT_EQ(window_.paths,
              (std::vector<std::string>{dsf::PathText(dir_ / "Album"),
                                        dsf::PathText(dir_ / "Single"), dsf::PathText(single_)}));
    EXPECT_EQ(window_.counters, (std::vector<std::string>{"1/3", "3/3", "3/3"}));
    EXPECT_EQ(SampleCountOf(CopyOf("01")), 4096u * 8);
    EXPECT_EQ(fs::file_size(CopyOf("01")), 92u + 2 * 4096);
    EXPECT_EQ(SampleCountOf(CopyOf("02")), (1000u + 3000) * 8);
    EXPECT_EQ(SampleCountOf(CopyOf("s")), 5000u * 8);
    EXPECT_EQ(fs::file_size(CopyOf("s")), fs::file_size(single_));
    EXPECT_EQ(list_.Count(), 0);
    EXPECT_EQ(window_.informs,
              (std::vector<std::string>{Report(3, {dsf::PathText(dir_ / "Single") +
                                                   "\nフォルダの曲が1曲だけです。（s.dsf）"})}));
    ExpectSourcesKept();
}

// 実行 on one track of the album runs that track alone: the album is incomplete, and the track
// gets its padding-only copy, whole.
TEST_F(GaplessRunTest, ASelectionOfPartOfAnAlbumIsNotJoined) {
    controller_.RunSelected({0}, Gapless());
    ASSERT_TRUE(window_.PumpUntilFinished());

    EXPECT_EQ(SampleCountOf(CopyOf("01")), (4096u + 1000) * 8);
    EXPECT_EQ(fs::file_size(CopyOf("01")), fs::file_size(first_));
    EXPECT_FALSE(fs::exists(CopyOf("02")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"s", "02"}));
    EXPECT_EQ(window_.informs,
              (std::vector<std::string>{Report(
                  1, {dsf::PathText(dir_ / "Album") +
                      "\nフォルダのDSFファイルの一部しか実行に含まれていません。（02.dsf）"})}));
}

// The join works in the padding-only mode only: in the tail mode the choice is passed over,
// and each file gets the tail mode's copy.
TEST_F(GaplessRunTest, TheTailModeJoinsNothing) {
    controller_.RunAll(Gapless(dsf::SilenceMode::kTail));
    ASSERT_TRUE(window_.PumpUntilFinished());

    EXPECT_EQ(window_.counters, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    EXPECT_EQ(SampleCountOf(CopyOf("01")), (4096u + 1000) * 8);
    EXPECT_EQ(SampleCountOf(CopyOf("02")), 3000u * 8);
    EXPECT_EQ(window_.informs, (std::vector<std::string>{Done(3)}));
}

// A stop asked for during the first album takes effect after it: the next album is not taken
// up, and so not named.
TEST_F(GaplessRunTest, AStopComesBetweenAlbums) {
    window_.onStep = [this](int n) {
        if (n == 1) {
            window_.RequestStop();
        }
    };
    controller_.RunAll(Gapless());
    ASSERT_TRUE(window_.PumpUntilFinished());

    EXPECT_EQ(window_.counters, (std::vector<std::string>{"1/3"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"s"}));
    EXPECT_EQ(SampleCountOf(CopyOf("02")), (1000u + 3000) * 8);
    EXPECT_FALSE(fs::exists(CopyOf("s")));
    EXPECT_EQ(window_.informs, (std::vector<std::string>{Done(2)}));
}

// A joined copy asks before it replaces a file, as any copy does; No keeps the file and its
// row, and the rest of the album is joined all the same.
TEST_F(GaplessRunTest, AJoinedCopyAsksBeforeItReplacesAFile) {
    dsftest::WriteFile(CopyOf("02"), {1, 2, 3});
    controller_.RunAll(Gapless());
    ASSERT_TRUE(window_.PumpUntilFinished());

    EXPECT_EQ(window_.questions, (std::vector<std::string>{dsf::PathText(CopyOf("02")) +
                                                           "は既に存在します。上書きしますか？"}));
    EXPECT_EQ(dsftest::ReadFile(CopyOf("02")), (dsftest::Bytes{1, 2, 3}));
    EXPECT_EQ(SampleCountOf(CopyOf("01")), 4096u * 8);
    EXPECT_EQ(Names(), (std::vector<std::string>{"02"}));
}

// Joined copies that cannot be written fail as copies do, each with its message, and keep
// their rows; the album was joined, so the report does not name it.
TEST_F(GaplessRunTest, JoinedCopiesThatFailKeepTheirRows) {
    fs::remove(Out());
    dsftest::WriteFile(Out(), {'x'});
    controller_.RunAll(Gapless());
    ASSERT_TRUE(window_.PumpUntilFinished());

    const auto failed = [this](const char* name) {
        return "DSFファイル書き込み失敗: " + dsf::PathText(CopyOf(name)) + "に書き込めませんでした";
    };
    EXPECT_EQ(window_.informs,
              (std::vector<std::string>{failed("01"), failed("02"), failed("s"),
                                        Report(0, {dsf::PathText(dir_ / "Single") +
                                                   "\nフォルダの曲が1曲だけです。（s.dsf）"})}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"01", "s", "02"}));
    ExpectSourcesKept();
}

// With the repair in place chosen too, the run asks once, then joins the album in its own
// folder: the tracks themselves become the joined ones, and nothing else is left there. The
// lone track gets its repair in place.
TEST_F(GaplessRunTest, WithTheRepairInPlaceTheAlbumIsJoinedInItsFolder) {
    window_.answer = true;
    controller_.RunAll({Out(), dsf::SilenceMode::kPaddingOnly, true, true});
    ASSERT_TRUE(window_.PumpUntilFinished());

    // The question says that the join moves audio between the tracks.
    EXPECT_EQ(window_.questions,
              (std::vector<std::string>{"3件のファイルそのものを書き換えて修復します。曲間をつなぐ"
                                        "ため、各アルバムの曲の間で音声が移動します。コピーは作成"
                                        "しません。よろしいですか？"}));
    EXPECT_EQ(window_.styles, std::vector{hushtail::AskStyle::kCautious});
    EXPECT_EQ(SampleCountOf(first_), 4096u * 8);
    EXPECT_EQ(fs::file_size(first_), 92u + 2 * 4096);
    EXPECT_EQ(SampleCountOf(second_), (1000u + 3000) * 8);
    EXPECT_EQ(SampleCountOf(single_), 5000u * 8);
    EXPECT_EQ(fs::file_size(single_), originals_[1].size());
    EXPECT_NE(dsftest::ReadFile(single_), originals_[1]);
    std::vector<fs::path> inAlbum;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_ / "Album")) {
        inAlbum.push_back(entry.path());
    }
    std::sort(inAlbum.begin(), inAlbum.end());
    EXPECT_EQ(inAlbum, (std::vector<fs::path>{first_, second_}));
    EXPECT_TRUE(fs::is_empty(Out()));
    EXPECT_EQ(list_.Count(), 0);
    EXPECT_EQ(window_.informs,
              (std::vector<std::string>{Report(3, {dsf::PathText(dir_ / "Single") +
                                                   "\nフォルダの曲が1曲だけです。（s.dsf）"})}));
}

// A join in place cut short before whose journal cannot be read keeps its album as it stands,
// not even repaired, so that nothing stands in the way of finishing it; the report says why.
TEST_F(GaplessRunTest, AnAlbumWhoseEarlierJoinCannotBeFinishedIsLeftAsItIs) {
    const fs::path journal = dsf::JournalPathIn(dir_ / "Album");
    dsftest::WriteFile(journal, {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'});
    window_.answer = true;
    controller_.RunAll({Out(), dsf::SilenceMode::kPaddingOnly, true, true});
    ASSERT_TRUE(window_.PumpUntilFinished());

    EXPECT_EQ(dsftest::ReadFile(first_), originals_[0]);
    EXPECT_EQ(dsftest::ReadFile(second_), originals_[2]);
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_EQ(Names(), (std::vector<std::string>{"01", "02"}));
    EXPECT_EQ(
        window_.informs,
        (std::vector<std::string>{Report(
            1, {dsf::PathText(dir_ / "Album") + "\n" + dsf::PathText(journal.filename()) +
                    "はこのプログラムのジャーナルではありません。アルバムを再び結合するには"
                    "削除してください。",
                dsf::PathText(dir_ / "Single") + "\nフォルダの曲が1曲だけです。（s.dsf）"})}));
}

// A join in place that cannot hold one of its tracks (another repair holds it, for longer than
// the join waits) stops before it changes any: that track's failure is told, the rows stay,
// and the report says where the join stopped.
TEST_F(GaplessRunTest, AJoinInPlaceThatStopsLeavesEveryTrackAsItWas) {
    dsf::RegularFile held;
    ASSERT_FALSE(held.Open(second_, dsf::RegularFile::Access::kReadWrite));
    window_.answer = true;
    controller_.RunAll({Out(), dsf::SilenceMode::kPaddingOnly, true, true});
    ASSERT_TRUE(window_.PumpUntilFinished());
    held.Close();

    EXPECT_EQ(dsftest::ReadFile(first_), originals_[0]);
    EXPECT_EQ(dsftest::ReadFile(second_), originals_[2]);
    EXPECT_EQ(Names(), (std::vector<std::string>{"01", "02"}));
    ASSERT_EQ(window_.informs.size(), 2u);
    EXPECT_TRUE(window_.informs[0].starts_with(
        "DSFファイル書き込み失敗: " + dsf::PathText(second_) + "に書き込めませんでした"))
        << window_.informs[0];
    EXPECT_EQ(
        window_.informs[1],
        Report(1, {dsf::PathText(dir_ / "Album") +
                       "\nアルバムの結合が02.dsfで止まりました。曲はそのままです。",
                   dsf::PathText(dir_ / "Single") + "\nフォルダの曲が1曲だけです。（s.dsf）"}));
}

// A track with another name is not joined in place, which would part it from that name: each
// track gets the repair in place instead, which writes through every name.
TEST_F(GaplessRunTest, AnAlbumWithALinkedTrackIsRepairedTrackByTrack) {
    const fs::path otherName = dir_ / "elsewhere.dsf";
    std::error_code error;
    fs::create_hard_link(second_, otherName, error);
    if (error) {
        GTEST_SKIP() << "no hard links here: " << error.message();
    }
    window_.answer = true;
    controller_.RunAll({Out(), dsf::SilenceMode::kPaddingOnly, true, true});
    ASSERT_TRUE(window_.PumpUntilFinished());

    EXPECT_EQ(SampleCountOf(first_), (4096u + 1000) * 8);
    EXPECT_NE(dsftest::ReadFile(first_), originals_[0]);
    EXPECT_NE(dsftest::ReadFile(second_), originals_[2]);
    EXPECT_EQ(dsftest::ReadFile(otherName), dsftest::ReadFile(second_));
    EXPECT_EQ(list_.Count(), 0);
    ASSERT_EQ(window_.informs.size(), 1u);
    EXPECT_NE(window_.informs[0].find(dsf::PathText(dir_ / "Album") +
                                      "\nシンボリックリンクまたは他のハードリンクを持つ曲があり、"
                                      "直接の結合ではそれらと切り離されます。（02.dsf）"),
              std::string::npos)
        << window_.informs[0];
}

// A window going away mid-run: the controller stops the run and serves the worker's last
// requests itself, with no event loop, before it is gone.
TEST(RunControllerEndTest, GoingAwayDuringARunWaitsForTheFileInHand) {
    dsftest::TempDir dir;
    hushtail::FileList list;
    for (int i = 0; i < 3; ++i) {
        const fs::path path = dir / (std::string("f") + std::to_string(i) + ".dsf");
        dsftest::WriteFile(path, dsftest::BuildDsf(dsftest::SampleData(kSampleBytes, 10)));
        List(list, path);
    }
    FakeWindow window;
    {
        RunController controller(list, window);
        window.Attach(controller);
        controller.RunAll({dir.path() / "out", dsf::SilenceMode::kTail});
    }
    EXPECT_EQ(window.counters, (std::vector<std::string>{"1/3"}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(window.informs.empty());
    EXPECT_EQ(window.events, (std::vector<std::string>{"busy", "idle"}));
}

}  // namespace
