// The golden matrix of the windows' run: the fixture library of tests/support/golden_matrix.h,
// made afresh for each run, dropped on the intake as a window drops it and run with
// "全て実行" through the run controller in every mode the windows offer (copies with the tail
// or the padding only, gapless copies, in place, gapless in place). Each record (what the
// window was told and asked in order, the rows before and after the run, and every file the
// work folder holds afterwards with its hash) must equal its golden file,
// tests/golden/desktop/MODE.txt, byte for byte. The records hold the temporary folder's path
// as <work>, and the folders of the chain too deep to search as one placeholder (dsftest::
// Normalized); the intake window's running count, which its clock paces, is left out.
//
// A change in what a run does or says shows as a failure naming the golden and its first line
// that differs. When the change is meant, rewrite the goldens and review their diff:
//   HUSHTAIL_UPDATE_GOLDENS=1 ctest --test-dir build -R GoldenMatrix
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dsf_writer.h"
#include "file_list.h"
#include "golden_matrix.h"
#include "intake_controller.h"
#include "run_controller.h"

namespace {

namespace fs = std::filesystem;
using hushtail::IntakeController;
using hushtail::RunController;

// Both controllers' window, which writes down all it is told and asked, in order. It says yes
// to changing the files themselves, which a run in place asks first, and no to replacing a
// file, as a person who chose the run but keeps what is there would.
class RecordingWindow : public RunController::Window, public IntakeController::Window {
  public:
    void Attach(RunController& runs) { runs_ = &runs; }

    // The run controller's.
    void BeginBusy() override { log.push_back("busy"); }
    void EndBusy() override {
        log.push_back("idle");
        continue_ = true;
    }
    void RequestStop() override { continue_ = false; }
    void WakeUiThread() override {
        {
            const std::lock_guard lock(mutex_);
            ++wakes_;
        }
        woken_.notify_one();
    }
    void CloseNow() override { log.push_back("closed"); }
    void RunFinished() override { log.push_back("finished"); }
    std::optional<hushtail::MainControl> FocusedControl() const override { return std::nullopt; }
    void FocusControl(hushtail::MainControl) override { log.push_back("focus"); }
    void ShowStep(const std::string& path, int k, int total) override {
        log.push_back("step " + std::to_string(k) + "/" + std::to_string(total) + " " + path);
    }
    bool Ask(const std::string& text, const std::string& caption,
             hushtail::AskStyle style) override {
        const bool cautious = style == hushtail::AskStyle::kCautious;
        log.push_back(std::string("ask ") + (cautious ? "(cautious) " : "(plain) ") + caption +
                      ": " + text + (cautious ? " -> yes" : " -> no"));
        return cautious;
    }
    bool ContinueRequested() const override { return continue_; }

    // The intake controller's: its count is paced by its clock, and not written down.
    void BeginIntake() override { log.push_back("intake begins"); }
    void ShowIntake(const std::string&, int) override {}
    void EndIntake() override { log.push_back("intake ends"); }

    // Both tell with it.
    void Inform(const std::string& text, const std::string& caption) override {
        log.push_back("inform " + caption + ": " + text);
    }

    // The event loop: serves the run's wake-ups until it has finished; false on a timeout.
    bool PumpUntilFinished() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (runs_->IsRunning()) {
            std::unique_lock lock(mutex_);
            if (!woken_.wait_until(lock, deadline, [this] { return wakes_ > 0; })) {
                return false;
            }
            --wakes_;
            lock.unlock();
            runs_->OnWake();
        }
        return true;
    }

    std::vector<std::string> log;

  private:
    RunController* runs_ = nullptr;
    std::atomic<bool> continue_ = true;
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
};

struct Mode {
    const char* name;
    bool copies;
    dsf::SilenceMode silence;
    bool inPlace;
    bool gapless;
};

const Mode kModes[] = {
    {"copies-tail", true, dsf::SilenceMode::kTail, false, false},
    {"copies-padding-only", true, dsf::SilenceMode::kPaddingOnly, false, false},
    {"copies-gapless", true, dsf::SilenceMode::kPaddingOnly, false, true},
    {"in-place", false, dsf::SilenceMode::kPaddingOnly, true, false},
    {"in-place-gapless", false, dsf::SilenceMode::kPaddingOnly, true, true},
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.name;
}

std::string TestName(const testing::TestParamInfo<Mode>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        c = c == '-' ? '_' : c;
    }
    return name;
}

std::string Rows(const hushtail::FileList& list) {
    std::string rows;
    for (int row = 0; row < list.Count(); ++row) {
        rows += "row";
        for (int column = 0; column < hushtail::texts::kColumnCount; ++column) {
            rows += " | " + list.Text(row, column);
        }
        rows += "\n";
    }
    return rows;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

class GoldenMatrixTest : public testing::TestWithParam<Mode> {};

TEST_P(GoldenMatrixTest, TheRunIsAsRecorded) {
    const Mode& mode = GetParam();
    ::umask(022);
    const dsftest::TempDir temp;
    const fs::path root = fs::canonical(temp.path());
    const dsftest::GoldenLibrary library(root);
    RecordingWindow window;
    hushtail::FileList list;
    IntakeController intake(list, window);
    RunController runs(list, window, &intake);
    window.Attach(runs);

    intake.Add(library.RunItems());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (intake.IsTakingIn()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the intake did not end";
        intake.OnTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string rowsBefore = Rows(list);
    const std::size_t intakeEvents = window.log.size();
    RunController::Choices choices;
    choices.outputFolder = mode.copies ? root / "out" : fs::path();
    choices.mode = mode.silence;
    choices.inPlace = mode.inPlace;
    choices.gapless = mode.gapless;
    runs.RunAll(choices);
    ASSERT_TRUE(window.PumpUntilFinished());

    const std::vector<std::string> intakeLog(window.log.begin(), window.log.begin() + intakeEvents);
    const std::vector<std::string> runLog(window.log.begin() + intakeEvents, window.log.end());
    const std::string record = std::string("run: 全て実行 ") + mode.name +
                               (mode.copies ? ", output <work>/out" : "") + "\n--- intake\n" +
                               Lines(intakeLog) + "--- rows before the run\n" + rowsBefore +
                               "--- run\n" + Lines(runLog) + "--- rows after the run\n" +
                               Rows(list) + "--- files\n" + dsftest::TreeListing(root);
    const std::string difference = dsftest::CheckGolden(
        std::string("desktop/") + mode.name + ".txt", dsftest::Normalized(record, root));
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Run, GoldenMatrixTest, testing::ValuesIn(kModes), TestName);

}  // namespace
