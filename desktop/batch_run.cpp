// A batch run on its worker thread: the loop over the rows, one file or one album at a time.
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
    Tally tally = settings_.gapless ? RunAlbums() : RunRows();
    Summary summary;
    summary.converted = tally.converted;
    // An album left unjoined is told of even when nothing else would be.
    summary.report =
        (settings_.allRows ? tally.handled > 0 : tally.converted > 0) || !tally.notJoined.empty();
    summary.notJoined = std::move(tally.notJoined);
    handOver_.Call([&] { ended_(summary); });
}

// The overwrite question is asked while the copy waits.
dsf::CopyRequest BatchRun::CopyRequestOf() {
    dsf::CopyRequest request;
    request.outputFolder = settings_.outputFolder;
    request.mode = settings_.mode;
    request.runOutputs = &outputs_;
    request.replaceExisting = [this](const std::filesystem::path& existing) {
        const std::string question = ValidUtf8(texts::OverwriteQuestion(dsf::PathText(existing)));
        return handOver_.Call([&] {
            return view_.Ask(question, std::string(texts::kOverwriteCaption), AskStyle::kPlain);
        });
    };
    return request;
}

// The converter's message, with the reason after it in a padding-only or in-place run, which
// can leave a file alone for its layout.
void BatchRun::TellOfFailure(const dsf::ConversionOutcome& outcome) {
    if (outcome.status != dsf::ConversionStatus::kFailed) {
        return;
    }
    texts::Message message = texts::FailureMessage(outcome);
    const bool paddingOnly = settings_.inPlace || settings_.mode == dsf::SilenceMode::kPaddingOnly;
    if (const std::string reason = texts::LeftAloneReason(outcome);
        paddingOnly && !reason.empty()) {
        message.text += "\n" + reason;
    }
    handOver_.Call([&] { view_.Inform(ValidUtf8(message.text), message.caption); });
}

// Converts one file, or repairs it in place, and tells the user of a failure.
dsf::ConversionOutcome BatchRun::SilenceTail(const std::string& path) {
    const std::filesystem::path file = dsf::PathFromText(path);
    const dsf::ConversionOutcome outcome = settings_.inPlace
                                               ? dsf::RepairInPlace(file)
                                               : dsf::WriteSilencedCopy(file, CopyRequestOf());
    TellOfFailure(outcome);
    return outcome;
}

// A converted file's row leaves the list.
void BatchRun::Count(RowId row, bool converted, Tally& tally) {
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

// Shows the file and converts it.
void BatchRun::ConvertFile(const std::string& path, RowId row, int total, Tally& tally) {
    handOver_.Call([&] { view_.ShowStep(ValidUtf8(path), tally.converted + 1, total); });
    Count(row, SilenceTail(path).Converted(), tally);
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

std::vector<RunFile> BatchRun::ListedFiles() {
    return handOver_.Call([&] {
        std::vector<RunFile> files;
        for (const RowId row : settings_.rows) {
            if (const std::optional<int> at = list_.RowOf(row)) {
                files.push_back({row, list_.FilePath(*at)});
            }
        }
        return files;
    });
}

// An album is planned from all its tracks at once, so the run takes its rows as they stand
// at its start; a stop comes between albums, or between the files of one not joined.
BatchRun::Tally BatchRun::RunAlbums() {
    const int total = static_cast<int>(settings_.rows.size());
    Tally tally;
    for (const std::vector<RunFile>& album : AlbumsOf(ListedFiles())) {
        RunAlbum(album, total, tally);
        if (!view_.ContinueRequested()) {
            break;
        }
    }
    return tally;
}

// The album joined, as copies or in place; an album not joined is kept for the report, and
// each of its tracks converted on its own unless it is to be left as it is.
void BatchRun::RunAlbum(const std::vector<RunFile>& album, int total, Tally& tally) {
    std::vector<std::filesystem::path> tracks;
    for (const RunFile& file : album) {
        tracks.push_back(dsf::PathFromText(file.path));
    }
    const std::string folder = ValidUtf8(dsf::PathText(tracks.front().parent_path()));
    handOver_.Call([&] { view_.ShowStep(folder, tally.converted + 1, total); });
    AlbumRunOutcome outcome =
        settings_.inPlace ? JoinAlbumInItsFolder(tracks) : JoinAlbumCopies(tracks, CopyRequestOf());
    if (outcome.notJoined) {
        tally.notJoined.push_back(std::move(*outcome.notJoined));
    }
    if (!outcome.convertEach) {
        CountAlbum(album, outcome, tally);
        return;
    }
    for (const RunFile& file : album) {
        ConvertFile(file.path, file.row, total, tally);
        if (!view_.ContinueRequested()) {
            return;
        }
    }
}

// Each row counted as its track went. Of a join that stopped, only the track at fault tells
// its failure; an album left as it is has no outcomes, and keeps its rows.
void BatchRun::CountAlbum(const std::vector<RunFile>& album, const AlbumRunOutcome& outcome,
                          Tally& tally) {
    for (std::size_t i = 0; i < album.size(); ++i) {
        const bool written = i < outcome.tracks.size();
        if (written && (!outcome.stopped || outcome.stoppedBy == i)) {
            TellOfFailure(outcome.tracks[i]);
        }
        Count(album[i].row, written && outcome.tracks[i].Converted(), tally);
    }
}

}  // namespace hushtail
