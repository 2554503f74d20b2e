// The window with the picture of a track's end as both windows drive it: the file read on a
// worker that only wakes the UI thread, the word shown meanwhile, then the picture or why there
// is none; and the places of the picture, the words and the button.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "dsf_writer.h"
#include "file_list.h"
#include "tail_window.h"
#include "window_texts.h"

namespace {

namespace fs = std::filesystem;
using hushtail::TailWindowController;

// Records what it was told; the test's own thread is its UI thread, which serves the wake-ups
// when the test pumps.
class FakeTailWindow : public TailWindowController::Window {
  public:
    void WakeUiThread() override {
        {
            const std::lock_guard lock(mutex_);
            ++wakes_;
        }
        woken_.notify_one();
    }
    void ReadingEnded() override {
        ++ended;
        endedOnThread = std::this_thread::get_id();
    }

    // Waits for a wake-up; false after 30 s.
    bool WaitForWake() {
        std::unique_lock lock(mutex_);
        if (!woken_.wait_for(lock, std::chrono::seconds(30), [this] { return wakes_ > 0; })) {
            return false;
        }
        --wakes_;
        return true;
    }

    int ended = 0;
    std::thread::id endedOnThread;

  private:
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
};

// Stereo: each channel's audio ends 1500 bytes into its third block, 0x00 after it.
dsftest::DsfFixture Padded() {
    dsftest::DsfFixture fixture;
    fixture.sampleCount = (2 * 4096 + 1500) * 8;
    fixture.sampleData = dsftest::BlockedSampleData(2, 4096, 2 * 4096 + 1500, 3);
    return fixture;
}

class TailWindowTest : public testing::Test {
  protected:
    // name in UTF-8, which a narrow path on Windows is not.
    fs::path Write(const dsftest::Bytes& bytes, const std::string& name = "曲.dsf") {
        const fs::path path = dir.path() / dsf::PathFromText(name);
        dsftest::WriteFile(path, bytes);
        return path;
    }

    // Serves wake-ups until the window was told the reading ended.
    bool PumpUntilEnded(TailWindowController& controller) {
        while (window.ended == 0) {
            if (!window.WaitForWake()) {
                return false;
            }
            controller.OnWake();
        }
        return true;
    }

    dsftest::TempDir dir;
    FakeTailWindow window;
};

TEST_F(TailWindowTest, WordStandsInThePicturesPlaceUntilTheUiThreadTakesTheReading) {
    const fs::path path = Write(dsftest::BuildDsf(Padded()));
    TailWindowController controller(path, window);
    EXPECT_EQ(controller.Words(), hushtail::texts::kTailPlotReading);
    EXPECT_FALSE(controller.HasPicture());

    // The worker has read the file and woken the UI thread, and told the window nothing.
    ASSERT_TRUE(window.WaitForWake());
    EXPECT_EQ(window.ended, 0);
    EXPECT_FALSE(controller.HasPicture());
    controller.OnWake();
    ASSERT_TRUE(PumpUntilEnded(controller));

    EXPECT_EQ(window.ended, 1);
    EXPECT_EQ(window.endedOnThread, std::this_thread::get_id());
    ASSERT_TRUE(controller.HasPicture());
    EXPECT_EQ(controller.Words(), "");
    const hushtail::plot::TailPlot plot = controller.LayOut(640, 300);
    EXPECT_EQ(plot.width, 640);
    EXPECT_EQ(plot.height, 300);
    EXPECT_EQ(plot.title, "曲.dsf");
    ASSERT_EQ(plot.rows.size(), 2u);
    ASSERT_EQ(plot.legend.size(), 2u);
    EXPECT_EQ(plot.legend[0].label, hushtail::texts::kBeforeRepair);
    EXPECT_EQ(plot.legend[1].label, hushtail::texts::kAfterRepair);
    // The picture is of the padded file: before the repair the padding is at full negative
    // scale, after it silent.
    const dsf::TailWaveform waveform =
        *dsf::ReadTailWaveform(path, TailWindowController::kBefore).waveform;
    EXPECT_EQ(waveform.channels[0].before.back(), -1.0f);
    EXPECT_EQ(waveform.channels[0].after.back(), 0.0f);
    const hushtail::plot::TailPlot same =
        hushtail::plot::LayOutTailPlot(waveform, {"曲.dsf", "修復前", "修復後"}, 640, 300);
    EXPECT_EQ(plot.rows[0].traces[0].points.size(), same.rows[0].traces[0].points.size());
    EXPECT_EQ(plot.rows[1].traces[1].points.back().y, same.rows[1].traces[1].points.back().y);
}

// The padding-only mode's refusal, in the words a padding-only run would use.
TEST_F(TailWindowTest, FileThePaddingOnlyModeRefusesHasItsReasonInsteadOfAPicture) {
    dsftest::DsfFixture fixture = Padded();
    fixture.blockSize = 2048;
    const fs::path refused = Write(dsftest::BuildDsf(fixture), "b.dsf");
    const fs::path notes = Write({'h', 'i'}, "notes.dsf");
    const std::pair<fs::path, std::string> cases[] = {
        {refused,
         hushtail::texts::ReadFailedText(dsf::PathText(refused)) + "\n" +
             std::string(hushtail::texts::LayoutProblemText(dsf::LayoutProblem::kBlockSize))},
        {notes, hushtail::texts::NotDsfText(dsf::PathText(notes))},
    };
    for (const auto& [path, words] : cases) {
        FakeTailWindow told;
        TailWindowController controller(path, told);
        while (told.ended == 0) {
            ASSERT_TRUE(told.WaitForWake()) << path;
            controller.OnWake();
        }
        EXPECT_FALSE(controller.HasPicture()) << path;
        EXPECT_EQ(controller.Words(), words);
        EXPECT_TRUE(controller.LayOut(640, 300).rows.empty()) << path;
    }
}

// The picture of a row is of the row's own file: a name that is not valid UTF-8 is read from
// itself, not from the file that its text names, which here holds no DSF at all.
TEST_F(TailWindowTest, ARowsPictureIsOfItsOwnFileWhateverItsNameHolds) {
#if defined(_WIN32)
    GTEST_SKIP() << "names on Windows are UTF-16";
#endif
    const fs::path file = dir.path() / "caf\xFF.dsf";
    dsftest::WriteFile(file, dsftest::BuildDsf(Padded()));
    dsftest::WriteFile(dir.path() / "caf\xEF\xBF\xBD.dsf", {'h', 'i'});
    hushtail::FileList list;
    list.AppendRow(hushtail::ListedFileOf(dsf::InspectDsf(file)));

    TailWindowController controller(list.PathOf(0), window);
    ASSERT_TRUE(PumpUntilEnded(controller));
    ASSERT_TRUE(controller.HasPicture()) << controller.Words();
    EXPECT_EQ(controller.LayOut(640, 300).title, "caf\xEF\xBF\xBD.dsf");
}

// A window closed while its file is read: the reading ends with it and reports to nobody.
TEST_F(TailWindowTest, WindowGoneBeforeTheReadingEndedIsNeverTold) {
    const fs::path path = Write(dsftest::BuildDsf(Padded()));
    for (int i = 0; i < 20; ++i) {
        { TailWindowController controller(path, window); }
        EXPECT_EQ(window.ended, 0);
    }
}

TEST(TailWindowLayoutTest, PictureFillsAllButTheButtonsStrip) {
    for (const auto& [width, height] : {std::pair{760, 420}, std::pair{300, 200}}) {
        const hushtail::TailWindowLayout layout = hushtail::LayOutTailWindow(width, height);
        EXPECT_EQ(layout.picture, (hushtail::ControlRect{0, 0, width, height - 38}));
        EXPECT_EQ(layout.close, (hushtail::ControlRect{width - 88, height - 30, 80, 22}));
        EXPECT_EQ(layout.words.x, 8);
        EXPECT_EQ(layout.words.width, width - 16);
        EXPECT_EQ(layout.words.y + layout.words.height, layout.picture.height);
        EXPECT_GT(layout.words.y, 0);
    }
    // Smaller than the strip: nothing of negative size.
    const hushtail::TailWindowLayout tiny = hushtail::LayOutTailWindow(10, 20);
    EXPECT_EQ(tiny.picture.height, 0);
    EXPECT_EQ(tiny.words.width, 0);
    EXPECT_GE(tiny.words.height, 0);
}

}  // namespace
