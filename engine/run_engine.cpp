// The run: file by file, or album by album; the search of a command line's items first, or
// a window's listed rows as they are.
#include "run_engine.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "album_join.h"
#include "album_join_in_place.h"
#include "dff_to_dsf.h"
#include "file_copy.h"
#include "in_place_repair.h"
#include "join_journal.h"
#include "run_search.h"

namespace hushtail::engine {

namespace fs = std::filesystem;

dsf::SilenceMode ModeOf(const RunRequest& request) {
    return request.inPlace || request.gapless ? dsf::SilenceMode::kPaddingOnly : request.mode;
}

Verdict VerdictOf(const dsf::ConversionOutcome& outcome, const RunRequest& request) {
    switch (outcome.status) {
        case dsf::ConversionStatus::kFailed:
            // A layout that does not add up is refused, not a fault of the run.
            return outcome.cause == dsf::FailureCause::kLayout ? Verdict::kRefused
                                                               : Verdict::kFailed;
        case dsf::ConversionStatus::kDeclined:
            return Verdict::kKept;
        case dsf::ConversionStatus::kConverted:
            break;
    }
    if (request.restore) {
        return outcome.changedBytes == 0 ? Verdict::kNothingToChange : Verdict::kRestored;
    }
    // Nothing changed in the tail says nothing of the padding before it, which may be the
    // first channels' of a file with more than two.
    if (outcome.changedBytes == 0 && ModeOf(request) == dsf::SilenceMode::kPaddingOnly) {
        return Verdict::kAlreadySilent;
    }
    return request.inPlace ? Verdict::kRepaired : Verdict::kConverted;
}

namespace {

// One file a run takes up, with the item that named it and, in a search, its inspection.
struct RunFile {
    fs::path path;
    const RunItem* item = nullptr;
    const dsf::Inspection* inspection = nullptr;
    fs::path root;  // in a search, the item that named it, as a full path
};

RunFile FileOf(const Candidate& candidate) {
    return {candidate.inspection.path, candidate.item, &candidate.inspection, candidate.root};
}

// The name a folder item gives its tree of copies: its own, or for a root, none.
fs::path TreeNameOf(const fs::path& root) {
    const fs::path normal = root.lexically_normal();
    return normal.has_filename() ? normal.filename() : normal.parent_path().filename();
}

bool IsDff(const RunFile& file) {
    return file.inspection != nullptr ? file.inspection->format == dsf::FileFormat::kDff
                                      : dsf::HasDffExtension(file.path);
}

// A DFF is converted, never repaired: what its DSF's padding was before says nothing.
Verdict DffVerdictOf(const dsf::ConversionOutcome& outcome) {
    switch (outcome.status) {
        case dsf::ConversionStatus::kConverted:
            return Verdict::kConverted;
        case dsf::ConversionStatus::kDeclined:
            return Verdict::kKept;
        case dsf::ConversionStatus::kFailed:
            break;
    }
    return outcome.cause == dsf::FailureCause::kDffProblem ? Verdict::kRefused : Verdict::kFailed;
}

// A DFF file is converted to a copy, never written: in place, it is refused.
dsf::Inspection InspectDffInPlace(fs::path path) {
    dsf::Inspection inspection = dsf::InspectCandidate(std::move(path), {}, false);
    if (inspection.IsAccepted()) {
        inspection.rejection = dsf::RejectReason::kDffInPlace;
    }
    return inspection;
}

std::optional<std::uint64_t> SampleCountOf(const RunFile& file) {
    return file.inspection != nullptr ? std::optional(file.inspection->sampleCount) : std::nullopt;
}

// The repairs of a search in place, made while the files are inspected, each through the one
// open its inspection made, and kept until they are told, in order.
class Repairs {
  public:
    explicit Repairs(dsf::RepairOptions options) : options_(std::move(options)) {}

    // Inspects the file and, when it is accepted, repairs it. A file that cannot be opened
    // for writing is inspected as the intake would, and the repair then tells why it cannot
    // write. Only a file the intake would not refuse by its name alone is opened for writing.
    dsf::Inspection InspectAndRepair(fs::path path) {
        if (dsf::HasDffExtension(path)) {
            return InspectDffInPlace(std::move(path));
        }
        // The files of a folder whose join was cut short are opened once it is settled, not
        // while another file's repair settles it.
        dsf::SettleUnfinishedJoinBeside(path);
        dsf::RegularFile file;
        std::error_code openError;
        if (dsf::HasDsfExtension(path)) {
            openError = file.Open(path, dsf::RegularFile::Access::kReadWrite);
        }
        if (file.IsOpen()) {
            dsf::FileStream in(file);
            dsf::Inspection inspection = dsf::InspectHeaderOf(std::move(path), in);
            if (inspection.IsAccepted()) {
                Keep(inspection, dsf::RepairInPlace(inspection.path, file, in, options_));
            }
            return inspection;
        }
        dsf::Inspection inspection = dsf::InspectDsf(std::move(path), {}, false);
        if (inspection.IsAccepted()) {
            dsf::RepairOptions repair = options_;
            if (openError == std::errc::device_or_resource_busy) {
                // Another repair held it for as long as the open waited: one more wait would
                // only double the time the run stands still.
                repair.lockWait = {};
            }
            Keep(inspection, dsf::RepairInPlace(inspection.path, repair));
        }
        return inspection;
    }

    // The outcome of an accepted file's repair, taken once.
    dsf::ConversionOutcome Take(const fs::path& path) {
        Share& share = ShareOf(path);
        const std::lock_guard lock(share.mutex);
        const auto kept = share.outcomes.find(path.native());
        dsf::ConversionOutcome outcome = std::move(kept->second);
        share.outcomes.erase(kept);
        return outcome;
    }

  private:
    // Some of the outcomes, by path (a run names each file once), behind a lock of their own:
    // the repairs run on many threads, a few microseconds each, and with one lock for all
    // they would wait for one another at it, and wake one another, for every file.
    struct Share {
        std::mutex mutex;
        std::unordered_map<fs::path::string_type, dsf::ConversionOutcome> outcomes;
    };
    static constexpr std::size_t kShares = 64;

    Share& ShareOf(const fs::path& path) {
        return shares_[std::hash<fs::path::string_type>{}(path.native()) % kShares];
    }

    void Keep(const dsf::Inspection& inspection, dsf::ConversionOutcome outcome) {
        Share& share = ShareOf(inspection.path);
        const std::lock_guard lock(share.mutex);
        share.outcomes.emplace(inspection.path.native(), std::move(outcome));
    }

    const dsf::RepairOptions options_;
    std::array<Share, kShares> shares_;
};

class Run {
  public:
    Run(const RunRequest& request, RunSink& sink) : request_(request), sink_(sink) {}

    void Go() {
        if (request_.gapless) {
            Albums();
        } else if (request_.search && request_.inPlace) {
            RepairsWhileSearching();
        } else {
            Files();
        }
        sink_.RunEnded(tally_);
    }

  private:
    bool Stopped() const { return request_.stop.stop_requested(); }

    // Copies of a file a folder item's search found keep the file's place below that item.
    fs::path OutputFolderFor(const RunFile& file) const {
        const fs::path folder = file.path.parent_path();
        if (!request_.keepTree || file.root.empty() || file.path == file.root) {
            return request_.outputFolder;
        }
        std::error_code error;
        const fs::path base = request_.outputFolder.empty()
                                  ? fs::current_path(error) / TreeNameOf(file.root)
                                  : request_.outputFolder;
        const fs::path below = folder.lexically_relative(file.root);
        if (below.empty() || below == ".") {
            return base;
        }
        // The output folder is made, as ever, only where its own parent stands; the folders
        // below it that mirror the search's tree are made with it, but for the last, which
        // the copy makes as it makes an output folder.
        if (fs::is_directory(base.parent_path(), error) && below.has_parent_path()) {
            fs::create_directories(base / below.parent_path(), error);
        }
        return base / below;
    }

    dsf::CopyRequest CopyRequestOf(const RunFile& file) {
        dsf::CopyRequest copy;
        copy.outputFolder = OutputFolderFor(file);
        copy.mode = ModeOf(request_);
        copy.replaceExisting = request_.replaceExisting;
        copy.runOutputs = &produced_;
        copy.fixHeader = request_.fixHeader;
        return copy;
    }

    dsf::RepairOptions RepairOptionsOf() const {
        dsf::RepairOptions repair;
        repair.keepModificationTime = request_.keepModificationTime;
        repair.restore = request_.restore;
        repair.fixHeader = request_.fixHeader;
        return repair;
    }

    // The file's copy written, or the file repaired where it stands.
    dsf::ConversionOutcome Convert(const RunFile& file) {
        return request_.inPlace ? dsf::RepairInPlace(file.path, RepairOptionsOf())
                                : dsf::WriteSilencedCopy(file.path, CopyRequestOf(file));
    }

    // The DFF's DSF files: <base>.dsf in the output folder, or for an edit master one a
    // track in a folder named after the DFF inside it. The output folder is made, as ever,
    // only where its own parent stands, and the edit master's with it.
    std::vector<dsf::ConversionOutcome> WriteDff(const RunFile& file,
                                                 const dsf::DffConversionRequest& dff) {
        const dsf::DffPlan plan = dsf::PlanDffConversion(file.path, dff.gapless);
        if (!plan.Ready() || plan.split.tracks.size() < 2) {
            // One DSF in the output folder, or the refusal, as the library words it.
            return dsf::ConvertDff(file.path, dff);
        }
        const fs::path out = dsf::OutputFolderFor(file.path, dff.outputFolder);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(out, error)) &&
            fs::is_directory(out.parent_path(), error)) {
            dsf::MakeFolder(out);
        }
        const fs::path folder = out / dsf::PathFromText(dsf::SplitFileName(file.path).base);
        std::vector<dsf::ConversionOutcome> outcomes;
        for (const dsf::DffTrack& track : plan.split.tracks) {
            outcomes.push_back(dsf::WriteDffTrack(plan, track, folder, dff));
        }
        return outcomes;
    }

    // Every track of the DFF written as its DSF, each told as a file of its own.
    void ConvertDffFile(const RunFile& file) {
        dsf::DffConversionRequest dff;
        dff.outputFolder = OutputFolderFor(file);
        dff.replaceExisting = request_.replaceExisting;
        dff.runOutputs = &produced_;
        dff.gapless = request_.gapless;
        for (dsf::ConversionOutcome& outcome : WriteDff(file, dff)) {
            FileDoneEvent event = EventOf(file, std::move(outcome));
            event.verdict = DffVerdictOf(event.outcome);
            Done(event);
        }
    }

    // The DFF files found by a search in place are refused before anything is told.
    void RefuseDffInPlace(std::vector<Candidate>& candidates) const {
        for (Candidate& candidate : candidates) {
            dsf::Inspection& inspection = candidate.inspection;
            if (request_.inPlace && inspection.IsAccepted() &&
                inspection.format == dsf::FileFormat::kDff) {
                inspection.rejection = dsf::RejectReason::kDffInPlace;
            }
        }
    }

    // ---- What is told ----

    FileDoneEvent EventOf(const RunFile& file, dsf::ConversionOutcome outcome) const {
        FileDoneEvent event;
        event.item = file.item;
        event.inspection = file.inspection;
        event.path = file.path;
        event.verdict = VerdictOf(outcome, request_);
        event.outcome = std::move(outcome);
        return event;
    }

    void Done(const FileDoneEvent& event) {
        tally_.files[static_cast<std::size_t>(event.verdict)] += 1;
        const bool converted = event.outcome.Converted();
        tally_.headersFixed += converted && !event.outcome.headerFixes.empty() ? 1 : 0;
        tally_.silentBeforeRestore += converted && event.outcome.paddingWasSilent ? 1 : 0;
        tally_.allConverted = tally_.allConverted && converted;
        sink_.FileDone(event);
    }

    void DoneRefused(const Candidate& candidate) {
        FileDoneEvent event;
        event.item = candidate.item;
        event.inspection = &candidate.inspection;
        event.path = candidate.inspection.path;
        event.verdict = candidate.inspection.rejection == dsf::RejectReason::kFolderUnsearched
                            ? Verdict::kUnsearched
                            : Verdict::kRefused;
        event.outcome.source = event.path;
        Done(event);
    }

    // The files the run converts: no copy takes the place of one.
    void AddSources(const std::vector<Candidate>& candidates) {
        for (const Candidate& candidate : candidates) {
            if (candidate.inspection.IsAccepted()) {
                produced_.AddSource(candidate.inspection.path);
            }
        }
    }

    void TellRefusals(const std::vector<Candidate>& candidates) {
        for (const Candidate& candidate : candidates) {
            if (!candidate.inspection.IsAccepted()) {
                sink_.Refused({candidate.item, &candidate.inspection});
            }
        }
    }

    // ---- File by file ----

    // The path of a listed item as it is now; nothing once it is no longer listed.
    std::optional<fs::path> ListedPathOf(const RunItem& item) const {
        return request_.stillListed ? request_.stillListed(item) : std::optional(item.path);
    }

    // Copies are made one at a time, since one may ask whether to replace an existing one. In
    // a search every file is inspected before the first copy, so the refusals are told first.
    void Files() {
        if (!request_.search) {
            ListedFiles();
            return;
        }
        const std::vector<Candidate> candidates = GatherCandidates(request_.items, request_.stop);
        AddSources(candidates);
        TellRefusals(candidates);
        const std::size_t total = static_cast<std::size_t>(
            std::count_if(candidates.begin(), candidates.end(),
                          [](const Candidate& c) { return c.inspection.IsAccepted(); }));
        std::size_t number = 0;
        for (const Candidate& candidate : candidates) {
            if (Stopped()) {
                break;
            }
            if (!candidate.inspection.IsAccepted()) {
                DoneRefused(candidate);
                continue;
            }
            const RunFile file = FileOf(candidate);
            sink_.Step({file.path, false, ++number, total});
            if (IsDff(file)) {
                ConvertDffFile(file);
            } else {
                Done(EventOf(file, Convert(file)));
            }
        }
    }

    // A row removed before its turn is passed over.
    void ListedFiles() {
        const std::size_t total = request_.items.size();
        std::size_t number = 0;
        for (const RunItem& item : request_.items) {
            if (Stopped()) {
                break;
            }
            const std::optional<fs::path> path = ListedPathOf(item);
            if (!path) {
                continue;
            }
            const RunFile file{*path, &item, nullptr, {}};
            sink_.Step({file.path, false, ++number, total});
            if (IsDff(file) && !request_.inPlace) {
                ConvertDffFile(file);
            } else {
                Done(EventOf(file, Convert(file)));
            }
        }
    }

    // Repairs in place run as the files are inspected, several at a time while the folders are
    // still searched; they are told in order, a refusal in its turn. The count of files is not
    // known before the search ends. Once the run is stopped, no new file is taken up: the
    // repairs in hand are finished and told, so that every file changed is named.
    void RepairsWhileSearching() {
        Repairs repairs(RepairOptionsOf());
        std::size_t number = 0;
        ForEachInspected(
            request_.items,
            [&repairs](fs::path path, std::stop_token, bool) {
                return repairs.InspectAndRepair(std::move(path));
            },
            [&](const Candidate& candidate) {
                sink_.Step({candidate.inspection.path, false, ++number, 0});
                if (!candidate.inspection.IsAccepted()) {
                    sink_.Refused({candidate.item, &candidate.inspection});
                    DoneRefused(candidate);
                    return;
                }
                const RunFile file = FileOf(candidate);
                Done(EventOf(file, repairs.Take(file.path)));
            },
            request_.stop);
    }

    // ---- Album by album ----

    using Album = std::vector<RunFile>;

    // Each folder's files, in the order of the folder's first file; each album's files in the
    // natural order of their names.
    static std::vector<Album> AlbumsOf(const std::vector<RunFile>& files) {
        std::vector<fs::path> paths;
        for (const RunFile& file : files) {
            paths.push_back(file.path);
        }
        std::vector<Album> albums;
        for (const std::vector<std::size_t>& album : dsf::AlbumsAmong(paths)) {
            Album& tracks = albums.emplace_back();
            for (const std::size_t index : album) {
                tracks.push_back(files[index]);
            }
        }
        return albums;
    }

    // An album is planned from all its tracks at once, so a run of listed items takes them as
    // they stand at its start; a search tells its refusals first. A stop comes between albums,
    // or between the files of one not joined.
    // DFF files take no part in the albums: each is converted on its own after them.
    void Albums() {
        std::vector<Candidate> candidates;
        std::vector<RunFile> files;
        std::vector<RunFile> dffFiles;
        if (request_.search) {
            candidates = GatherCandidates(request_.items, request_.stop);
            AddSources(candidates);
            RefuseDffInPlace(candidates);
            TellRefusals(candidates);
            for (const Candidate& candidate : candidates) {
                if (!candidate.inspection.IsAccepted()) {
                    DoneRefused(candidate);
                } else if (candidate.inspection.format == dsf::FileFormat::kDff) {
                    dffFiles.push_back(FileOf(candidate));
                } else {
                    files.push_back(FileOf(candidate));
                }
            }
        } else {
            for (const RunItem& item : request_.items) {
                if (const std::optional<fs::path> path = ListedPathOf(item)) {
                    files.push_back({*path, &item, nullptr, {}});
                    produced_.AddSource(*path);
                }
            }
        }
        const std::vector<Album> albums = AlbumsOf(files);
        std::size_t number = 0;
        for (const Album& album : albums) {
            if (Stopped()) {
                break;
            }
            const fs::path folder = album.front().path.parent_path();
            sink_.Step({folder, true, ++number, albums.size()});
            sink_.AlbumBegins({folder, album.size(), 0, false});
            if (request_.inPlace) {
                JoinInItsFolder(folder, album);
            } else {
                JoinAsCopies(folder, album);
            }
        }
        number = 0;
        for (const RunFile& file : dffFiles) {
            if (Stopped()) {
                break;
            }
            sink_.Step({file.path, false, ++number, dffFiles.size()});
            ConvertDffFile(file);
        }
    }

    static std::vector<fs::path> PathsOf(const Album& album) {
        std::vector<fs::path> paths;
        for (const RunFile& file : album) {
            paths.push_back(file.path);
        }
        return paths;
    }

    // The track of album a join's outcome is about.
    static const RunFile& TrackOf(const Album& album, const fs::path& source) {
        const auto found = std::find_if(album.begin(), album.end(),
                                        [&](const RunFile& file) { return file.path == source; });
        return found != album.end() ? *found : album.front();
    }

    // The joined tracks as a join left them; moved: whether the track's samples or header
    // changed, rather than its padding alone. How many were joined.
    std::size_t DoneJoined(const Album& album, std::vector<dsf::JoinedTrack> tracks,
                           const std::vector<bool>& moved) {
        std::size_t written = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const RunFile& file = TrackOf(album, tracks[i].outcome.source);
            const bool converted = tracks[i].outcome.Converted();
            FileDoneEvent event = EventOf(file, std::move(tracks[i].outcome));
            event.joined = converted;
            if (converted) {
                event.verdict = moved[i] ? Verdict::kJoined : event.verdict;
                event.sampleCount = tracks[i].sampleCount;
            }
            written += converted ? 1 : 0;
            Done(event);
        }
        return written;
    }

    // An album not joined: each track converted on its own, in the padding-only mode, and
    // told with the album's cause.
    void ConvertEach(const Album& album, const std::optional<dsf::JoinCause>& cause) {
        std::size_t number = 0;
        for (const RunFile& file : album) {
            if (Stopped()) {
                return;
            }
            sink_.Step({file.path, false, ++number, album.size()});
            FileDoneEvent event = EventOf(file, Convert(file));
            event.joined = false;
            event.albumCause = cause;
            // A copy has its source's count; a file in place keeps its own, repaired or not.
            if (request_.inPlace || event.outcome.Converted()) {
                event.sampleCount = SampleCountOf(file);
            }
            Done(event);
        }
    }

    void NotJoined(const fs::path& folder, const dsf::AlbumPlan& plan,
                   const std::error_code& error) {
        AlbumNotJoinedEvent event;
        event.folder = folder;
        event.cause = plan.notJoined;
        event.causedBy = plan.causedBy;
        event.error = error;
        sink_.AlbumNotJoined(event);
    }

    void JoinAsCopies(const fs::path& folder, const Album& album) {
        std::error_code error;
        const dsf::AlbumPlan plan = dsf::PlanAlbum(PathsOf(album), error);
        if (!plan.Joined()) {
            NotJoined(folder, plan, error);
            ConvertEach(album, plan.notJoined);
            sink_.AlbumDone({folder, album.size(), 0, false});
            return;
        }
        std::vector<dsf::JoinedTrack> joined =
            dsf::WriteJoinedCopies(plan, CopyRequestOf(album.front()));
        const std::size_t written =
            DoneJoined(album, std::move(joined), std::vector<bool>(album.size(), true));
        sink_.AlbumDone({folder, album.size(), written, true});
    }

    // The tracks of an album left as they stand, for the reason given.
    void Leave(const Album& album, LeftBecause why, dsf::JoinCause cause) {
        for (const RunFile& file : album) {
            FileDoneEvent event;
            event.item = file.item;
            event.inspection = file.inspection;
            event.path = file.path;
            event.outcome.source = event.outcome.output = file.path;
            event.verdict = Verdict::kFailed;
            event.joined = false;
            event.albumCause = cause;
            event.sampleCount = SampleCountOf(file);
            event.left = why;
            // The album's reason says it, not each track's.
            event.tellsFailure = false;
            Done(event);
        }
    }

    // A join that stopped, every track put back or, failing that, left for the next join: the
    // track at fault tells its failure, the others that they were left by it.
    void DoneStopped(const fs::path& folder, const Album& album, const dsf::InPlaceJoin& join) {
        const std::size_t atFault = join.stoppedBy.value_or(0);
        const dsf::ConversionOutcome& fault = join.tracks.at(atFault).outcome;
        AlbumNotJoinedEvent notJoined;
        notJoined.folder = folder;
        notJoined.stopped = true;
        notJoined.stoppedAtJournal = !join.stoppedBy.has_value();
        notJoined.stoppedAt = join.stoppedBy ? fault.source : dsf::JournalPathIn(folder);
        notJoined.stoppedBy = &fault;
        notJoined.undoError = join.undoError;
        sink_.AlbumNotJoined(notJoined);
        for (std::size_t i = 0; i < join.tracks.size(); ++i) {
            const RunFile& file = TrackOf(album, join.tracks[i].outcome.source);
            FileDoneEvent event = EventOf(file, join.tracks[i].outcome);
            event.joined = false;
            event.sampleCount = SampleCountOf(file);
            if (join.stoppedBy != i) {
                event.left = join.undoError ? LeftBecause::kPartJoined : LeftBecause::kStoppedJoin;
                event.stoppedAt = notJoined.stoppedAt;
                event.stoppedBy = &fault;
                event.tellsFailure = false;
            }
            Done(event);
        }
    }

    // An earlier join cut short is finished or undone first; an album whose cut-short join
    // cannot be finished, or that another join is working on, is left as it stands, since a
    // repair of its tracks would undo that join or be undone by it.
    void JoinInItsFolder(const fs::path& folder, const Album& album) {
        dsf::InPlaceJoinOptions options;
        options.keepModificationTime = request_.keepModificationTime;
        options.lockWait = request_.joinLockWait;
        const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(PathsOf(album), options);
        if (join.interrupted.found) {
            sink_.InterruptedJoinFound(folder, join.interrupted);
        }
        std::size_t written = 0;
        if (join.interrupted.problem) {
            AlbumNotJoinedEvent event;
            event.folder = folder;
            event.interrupted = &join.interrupted;
            sink_.AlbumNotJoined(event);
            Leave(album, LeftBecause::kUnfinishedJoin, dsf::JoinCause::kInterruptedJoin);
        } else if (join.plan.notJoined == dsf::JoinCause::kBusy) {
            NotJoined(folder, join.plan, join.error);
            Leave(album, LeftBecause::kBusy, dsf::JoinCause::kBusy);
        } else if (join.plan.Joined() && !join.error && join.stopped) {
            DoneStopped(folder, album, join);
        } else if (join.plan.Joined() && !join.error) {
            std::vector<bool> moved;
            for (const dsf::TrackJoin& track : join.plan.tracks) {
                moved.push_back(!dsf::MovesNothing(join.plan, track));
            }
            written = DoneJoined(album, join.tracks, moved);
        } else {
            NotJoined(folder, join.plan, join.error);
            ConvertEach(album, join.plan.notJoined);
        }
        const bool joined =
            join.plan.Joined() && !join.error && !join.stopped && !join.interrupted.problem;
        sink_.AlbumDone({folder, album.size(), written, joined});
    }

    const RunRequest& request_;
    RunSink& sink_;
    RunTally tally_;
    // The copies this run has made: it never replaces one of them.
    dsf::RunOutputs produced_;
};

}  // namespace

void RunConversion(const RunRequest& request, RunSink& sink) {
    Run(request, sink).Go();
}

}  // namespace hushtail::engine
