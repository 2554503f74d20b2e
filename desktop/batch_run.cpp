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

// Converts one file, or repairs it in place, and tells the user of a failure: the
// converter's message, with the reason after it in a padding-only or in-place run, which can
// leave a file alone for its layout. The overwrite question is asked while the copy waits.
dsf::ConversionOutcome BatchRun::SilenceTail(const std::string& path) {
    const std::filesystem::path file = dsf::PathFromText(path);
    dsf::ConversionOutcome outcome;
    if (settings_.inPlace) {
        outcome = dsf::RepairInPlace(file);
    } else {
        dsf::CopyRequest request;
        request.outputFolder = settings_.outputFolder;
        request.mode = settings_.mode;
        request.runOutputs = &outputs_;
        request.replaceExisting = [this](const std::filesystem::path& existing) {
            const std::string question =
                ValidUtf8(texts::OverwriteQuestion(dsf::PathText(existing)));
            return handOver_.Call(
                [&] { return view_.Ask(question, std::string(texts::kOverwriteCaption)); });
        };
        outcome = dsf::WriteSilencedCopy(file, request);
    }
    if (outcome.status == dsf::ConversionStatus::kFailed) {
        texts::Message message = texts::FailureMessage(outcome);
        const bool paddingOnly =
            settings_.inPlace || settings_.mode == dsf::SilenceMode::kPaddingOnly;
        if (const std::string reason = texts::LeftAloneReason(outcome);
            paddingOnly && !reason.empty()) {
            message.text += "\n" + reason;
        }
        handOver_.Call([&] { view_.Inform(ValidUtf8(message.text), message.caption); });
    }
    return outcome;
}

// Shows the file, converts it, and removes its row when that worked.
void BatchRun::ConvertFile(const std::string& path, RowId row, int total, Tally& tally) {
    handOver_.Call([&] { view_.ShowStep(ValidUtf8(path), tally.converted + 1, total); });
    const bool converted = SilenceTail(path).Converted();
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
