// A batch run on its worker thread: the loop over the rows, one file at a time.
#include "batch_run.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include "in_place_repair.h"
#include "window_texts.h"

namespace hushtail {

// The converter's questions and messages, shown on the UI thread while the worker waits. A
// message waits until the file is done, so that a padding-only or in-place run can say in
// it why the file was left alone.
class BatchRun::Prompts : public dsf::UserPrompts {
  public:
    explicit Prompts(BatchRun& run) : run_(run) {}
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        return run_.handOver_.Call([&] { return run_.view_.Ask(ValidUtf8(text), caption); });
    }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        messages_.push_back({text, caption});
    }
    // Shows the messages, the reason after the last one.
    void Show(const std::string& reason) {
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            const bool last = i + 1 == messages_.size();
            const std::string text =
                messages_[i].text + (last && !reason.empty() ? "\n" + reason : "");
            run_.handOver_.Call([&] { run_.view_.Inform(ValidUtf8(text), messages_[i].caption); });
        }
        messages_.clear();
    }

  private:
    struct Message {
        std::string text;
        std::string caption;
    };

    BatchRun& run_;
    std::vector<Message> messages_;
};

BatchRun::BatchRun(FileList& list, RunView& view, Ended ended, UiHandOver& handOver,
                   Settings settings)
    : list_(list),
      view_(view),
      ended_(std::move(ended)),
      handOver_(handOver),
      settings_(std::move(settings)) {}

BatchRun::~BatchRun() {
    StopAndWait();
}

bool BatchRun::Start(std::function<void()> workerEnded) {
    handOver_.WorkerStarted();
    try {
        worker_ = std::thread([this, workerEnded = std::move(workerEnded)] {
            Work();
            handOver_.WorkerFinished();
            workerEnded_ = true;
            workerEnded();
        });
    } catch (const std::system_error&) {
        handOver_.WorkerFinished();
        return false;
    }
    return true;
}

void BatchRun::Join() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void BatchRun::StopAndWait() {
    if (worker_.joinable()) {
        handOver_.ServeUntilFinished();
        worker_.join();
    }
}

void BatchRun::Work() {
    const Tally tally = RunRows();
    const bool report = settings_.allRows ? tally.handled > 0 : tally.converted > 0;
    handOver_.Call([&] { ended_(tally.converted, report); });
}

// Shows the file, converts it, and removes its row when that worked.
void BatchRun::ConvertFile(const std::string& path, RowId row, int total, Tally& tally) {
    handOver_.Call([&] { view_.ShowStep(ValidUtf8(path), tally.converted + 1, total); });
    Prompts prompts(*this);
    const std::filesystem::path file = dsf::PathFromText(path);
    const dsf::ConversionOutcome outcome =
        settings_.inPlace
            ? dsf::RepairInPlace(file, prompts)
            : dsf::SilenceTail(file, settings_.outputFolder, prompts, settings_.mode, &outputs_);
    const bool paddingOnly = settings_.inPlace || settings_.mode == dsf::SilenceMode::kPaddingOnly;
    prompts.Show(paddingOnly ? texts::LeftAloneReason(outcome) : std::string());
    const bool converted = outcome.Converted();
    ++tally.handled;
    if (converted) {
        handOver_.Call([&] {
            if (const std::optional<int> at = list_.RowOf(row)) {
                list_.RemoveRows({*at});
            }
        });
        ++tally.converted;
    }
}

// The list lives on the UI thread; the worker only names rows by their ids. A row deleted
// before its turn is passed over.
BatchRun::Tally BatchRun::RunRows() {
    const int total = static_cast<int>(settings_.rows.size());
    Tally tally;
    for (const RowId row : settings_.rows) {
        const auto path = handOver_.Call([&]() -> std::optional<std::string> {
            const std::optional<int> at = list_.RowOf(row);
            return at ? std::optional(list_.FilePath(*at)) : std::nullopt;
        });
        if (!path) {
            continue;
        }
        ConvertFile(*path, row, total, tally);
        if (!view_.ContinueRequested()) {
            break;
        }
    }
    return tally;
}

}  // namespace hushtail
