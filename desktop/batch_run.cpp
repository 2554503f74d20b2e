// A batch run on its worker thread: the loop over the rows, one file or one album at a time.
#include "batch_run.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include "run_engine.h"
#include "run_report.h"
#include "window_texts.h"

namespace hushtail {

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

// What the run shows and asks in the window as the engine tells it, on the worker: through
// the hand-over for everything the UI thread owns. A converted file's row leaves the list.
class BatchRun::Sink : public engine::RunSink {
  public:
    explicit Sink(BatchRun& run) : run_(run) {}

    void Step(const engine::StepEvent& event) override {
        // k is the number converted so far plus one.
        const std::string subject = ShownPath(event.subject);
        const int total = static_cast<int>(run_.settings_.rows.size());
        run_.handOver_.Call([&] { run_.view_.ShowStep(subject, converted_ + 1, total); });
    }

    void AlbumNotJoined(const engine::AlbumNotJoinedEvent& event) override {
        notJoined_.push_back(UnjoinedAlbumOf(event));
    }

    // One that could not be finished is told among the albums not joined.
    void InterruptedJoinFound(const std::filesystem::path& folder,
                              const dsf::InterruptedJoin& interrupted) override {
        if (!interrupted.problem) {
            settled_.push_back({ShownPath(folder), texts::SettledJoinText(interrupted)});
        }
    }

    void FileDone(const engine::FileDoneEvent& event) override {
        if (event.tellsFailure) {
            TellOfFailure(event.outcome);
        }
        ++handled_;
        if (event.outcome.Converted()) {
            const RowId row = event.item->tag;
            run_.handOver_.Call([&] {
                if (const std::optional<int> at = run_.list_.RowOf(row)) {
                    run_.list_.RemoveRows({*at});
                }
            });
            ++converted_;
        }
        if (!run_.view_.ContinueRequested()) {
            run_.stop_.request_stop();
        }
    }

    void RunEnded(const engine::RunTally&) override {
        Summary summary;
        summary.converted = converted_;
        // An album left unjoined, or a join cut short and settled, is told of even when
        // nothing else would be.
        summary.report = (run_.settings_.allRows ? handled_ > 0 : converted_ > 0) ||
                         !notJoined_.empty() || !settled_.empty();
        summary.notJoined = std::move(notJoined_);
        summary.settledJoins = std::move(settled_);
        run_.handOver_.Call([&] { run_.ended_(summary); });
    }

  private:
    // The converter's message, with the reason after it in a padding-only or in-place run,
    // which can leave a file alone for its layout.
    void TellOfFailure(const dsf::ConversionOutcome& outcome) {
        if (outcome.status != dsf::ConversionStatus::kFailed) {
            return;
        }
        texts::Message message = texts::FailureMessage(outcome);
        const bool paddingOnly =
            run_.settings_.inPlace || run_.settings_.mode == dsf::SilenceMode::kPaddingOnly;
        if (const std::string reason = texts::LeftAloneReason(outcome);
            paddingOnly && !reason.empty()) {
            message.text += "\n" + reason;
        }
        run_.handOver_.Call([&] { run_.view_.Inform(ValidUtf8(message.text), message.caption); });
    }

    BatchRun& run_;
    int handled_ = 0;    // files taken up, converted or not
    int converted_ = 0;  // files converted
    std::vector<texts::UnjoinedAlbum> notJoined_;
    std::vector<texts::SettledJoin> settled_;
};

// The rows, by their ids: the list lives on the UI thread, and a row's path is asked for just
// before the row is taken up (a row deleted before its turn is passed over). The overwrite
// question is asked while the copy waits.
engine::RunRequest BatchRun::RequestOf() {
    engine::RunRequest request;
    for (const RowId row : settings_.rows) {
        request.items.push_back({{}, row});
    }
    request.inPlace = settings_.inPlace;
    request.outputFolder = settings_.outputFolder;
    request.mode = settings_.mode;
    request.gapless = settings_.gapless;
    request.stop = stop_.get_token();
    request.stillListed = [this](const engine::RunItem& item) {
        return handOver_.Call([&]() -> std::optional<std::filesystem::path> {
            const std::optional<int> at = list_.RowOf(item.tag);
            return at ? std::optional(list_.PathOf(*at)) : std::nullopt;
        });
    };
    request.replaceExisting = [this](const std::filesystem::path& existing) {
        const std::string question = texts::OverwriteQuestion(ShownPath(existing));
        return handOver_.Call([&] {
            return view_.Ask(question, std::string(texts::kOverwriteCaption), AskStyle::kPlain);
        });
    };
    return request;
}

void BatchRun::Work() {
    Sink sink(*this);
    engine::RunConversion(RequestOf(), sink);
}

}  // namespace hushtail
