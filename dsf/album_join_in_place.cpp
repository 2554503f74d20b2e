#include "album_join_in_place.h"

#include <algorithm>

#include "dsf_inspect.h"
#include "file_copy.h"
#include "folder_lock.h"
#include "in_place_repair.h"
#include "join_journal.h"
#include "join_recovery.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace dsf {
namespace {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& track) {
    const fs::path folder = track.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

void Remove(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// ---- The join ----

struct Rewrite {
    std::size_t track = 0;
    fs::path joined;
    fs::path kept;
    FileStamp joinedStamp;
};

JoinFailure SystemFailure(std::error_code error) {
    return {FailureStage::kWritingOutput, FailureCause::kSystemError, error};
}

JoinFailure ChangedSource() {
    return {FailureStage::kReadingSource, FailureCause::kChangedWhileRepaired, {}};
}

class AlbumReplacement {
  public:
    AlbumReplacement(const AlbumPlan& plan, const InPlaceJoinOptions& options)
        : plan_(plan),
          options_(options),
          folder_(FolderOf(plan.sources.front().path)),
          held_(plan.tracks.size()),
          tracks_(plan.tracks.size()) {
        for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
            ConversionOutcome& outcome = tracks_[i].outcome;
            outcome.source = outcome.output = PathOf(i);
            tracks_[i].sampleCount = plan.tracks[i].sampleCount;
        }
    }

    ~AlbumReplacement() {
        // Once the journal is in place, what is left is the next run's to finish or undo.
        if (!journalWritten_) {
            for (const Rewrite& rewrite : rewrites_) {
                Remove(rewrite.joined);
            }
        }
    }

    AlbumReplacement(const AlbumReplacement&) = delete;
    AlbumReplacement& operator=(const AlbumReplacement&) = delete;

    // After Run: whether the join stopped, every track as it was, and at which track.
    bool Stopped() const { return stopped_; }
    std::optional<std::size_t> StoppedBy() const { return stoppedBy_; }
    std::error_code UndoError() const { return undoError_; }

    std::vector<JoinedTrack> Run() {
        if (std::optional<JoinFailure> failure = HoldSources()) {
            return AllFailed(*failure);
        }
        if (std::optional<JoinFailure> failure = WriteJoinedTracks()) {
            return AllFailed(*failure);
        }
        if (std::optional<JoinFailure> failure = CheckSources()) {
            return AllFailed(*failure);
        }
        if (!rewrites_.empty()) {
            if (const std::error_code error = WriteJournal(folder_, JournalEntries())) {
                stoppedBy_.reset();
                return AllFailed(SystemFailure(error));
            }
            journalWritten_ = true;
            Step(JoinStep::kJournalWritten, 0);
            if (std::optional<JoinFailure> failure = ReplaceSources()) {
                return Undone(*failure);
            }
        }
        RepairTheRest();
        return std::move(tracks_);
    }

  private:
    const fs::path& PathOf(std::size_t track) const {
        return plan_.sources[plan_.tracks[track].source].path;
    }

    void Step(JoinStep step, std::size_t track) const {
        if (options_.atStep) {
            options_.atStep(step, track);
        }
    }

    // Every source opened for writing, as a repair opens it (it must be one the user lets
    // this program write), held against repairs, and as the plan read it.
    std::optional<JoinFailure> HoldSources() {
        for (std::size_t i = 0; i < held_.size(); ++i) {
            stoppedBy_ = i;
            if (const std::error_code error =
                    held_[i].Open(PathOf(i), RegularFile::Access::kReadWrite, options_.lockWait)) {
                return SystemFailure(error);
            }
            // A track that another program holds without letting it be renamed could never
            // take its joined form: the join stops before it writes anything.
            if (const std::error_code error = CheckRenamable(PathOf(i))) {
                return SystemFailure(error);
            }
            if (held_[i].Stamp() != plan_.sources[plan_.tracks[i].source].stamp) {
                return ChangedSource();
            }
        }
        return std::nullopt;
    }

    std::optional<JoinFailure> WriteJoinedTracks() {
        for (std::size_t i = 0; i < plan_.tracks.size(); ++i) {
            if (MovesNothing(plan_, plan_.tracks[i])) {
                continue;
            }
            rewrites_.push_back(
                {i, JoinedTrackPathIn(folder_, i), KeptTrackPathIn(folder_, i), {}});
            stoppedBy_ = i;
            if (std::optional<JoinFailure> failure = WriteJoinedTrackOf(rewrites_.back())) {
                return failure;
            }
            Step(JoinStep::kTrackWritten, i);
        }
        return SyncJoinedTracks();
    }

    // Each joined track synced only once all are written: the disk takes each in, from its
    // StartWriteback on, while the later ones are made. Its stamp is what the journal keeps,
    // so that a later run knows whether it is still as written.
    std::optional<JoinFailure> SyncJoinedTracks() {
        for (Rewrite& rewrite : rewrites_) {
            RegularFile written;
            // Windows syncs only a file open for writing.
            std::error_code error = written.Open(rewrite.joined, RegularFile::Access::kReadWrite);
            if (!error) {
                error = written.Sync();
                rewrite.joinedStamp = written.Stamp();
            }
            if (const std::error_code closeError = written.Close(); !error) {
                error = closeError;
            }
            if (error) {
                stoppedBy_ = rewrite.track;
                return SystemFailure(error);
            }
        }
        return std::nullopt;
    }

    // The joined track, with its source's permissions. A file that cannot be made there is
    // the folder's failure: the folder is what the user must let this program write.
    std::optional<JoinFailure> WriteJoinedTrackOf(const Rewrite& rewrite) {
        RegularFile out;
        if (const std::error_code error = out.Create(rewrite.joined)) {
            tracks_[rewrite.track].outcome.output = folder_;
            return SystemFailure(error);
        }
        if (std::optional<JoinFailure> failure = WriteJoinedTrack(
                plan_, plan_.tracks[rewrite.track], out, tracks_[rewrite.track].outcome)) {
            return failure;
        }
        out.StartWriteback();
        std::error_code error =
            out.TakeAttributesOf(held_[rewrite.track], options_.keepModificationTime);
        if (const std::error_code closeError = out.Close(); !error) {
            error = closeError;
        }
        return error ? std::optional(SystemFailure(error)) : std::nullopt;
    }

    std::optional<JoinFailure> CheckSources() {
        for (std::size_t i = 0; i < held_.size(); ++i) {
            if (held_[i].ChangedSinceOpen(PathOf(i)) != ChangeSinceOpen::kNone) {
                stoppedBy_ = i;
                return ChangedSource();
            }
        }
        return std::nullopt;
    }

    std::vector<JournalEntry> JournalEntries() const {
        std::vector<JournalEntry> entries;
        for (const Rewrite& rewrite : rewrites_) {
            entries.push_back({rewrite.joined.filename(), PathOf(rewrite.track).filename(),
                               held_[rewrite.track].Stamp(), rewrite.kept.filename(),
                               rewrite.joinedStamp});
        }
        return entries;
    }

    // Each track checked just before it is replaced, so that another program's change made
    // while the join wrote its journal is kept, not written over.
    std::optional<JoinFailure> ReplaceSources() {
        for (const Rewrite& rewrite : rewrites_) {
            stoppedBy_ = rewrite.track;
            if (std::optional<JoinFailure> failure = ReplaceSource(rewrite)) {
                return failure;
            }
            Step(JoinStep::kTrackReplaced, rewrite.track);
        }
        RemoveOriginalsAndJournal(folder_, JournalEntries());
        for (const Rewrite& rewrite : rewrites_) {
            tracks_[rewrite.track].outcome.status = ConversionStatus::kConverted;
        }
        Step(JoinStep::kJournalRemoved, 0);
        return std::nullopt;
    }

    std::optional<JoinFailure> ReplaceSource(const Rewrite& rewrite) {
        RegularFile& source = held_[rewrite.track];
        const fs::path& track = PathOf(rewrite.track);
        if (source.ChangedSinceOpen(track) != ChangeSinceOpen::kNone) {
            return ChangedSource();
        }
        if (std::optional<JoinFailure> failure = TakePermissionsAgain(rewrite)) {
            return failure;
        }
        const FileStamp stamp = source.Stamp();
        // Windows renames no file that is open.
        source.Close();
        // Met before the original takes a second name, which could not be removed while
        // that program holds the track, and would stay behind.
        if (const std::error_code error = CheckRenamable(track)) {
            return SystemFailure(error);
        }
        if (const std::error_code error = KeepOriginalAside(track, rewrite.kept)) {
            return SystemFailure(error);
        }
        Step(JoinStep::kOriginalKept, rewrite.track);
        // Another program may have put a file under the name between the check and the rename.
        if (StampOfFileAt(rewrite.kept) != stamp) {
            return ChangedSource();
        }
        if (const std::error_code error = MoveReplacing(rewrite.joined, track)) {
            return SystemFailure(error);
        }
        return std::nullopt;
    }

    // A source's permissions as they are now: one changed while the join ran is kept.
    std::optional<JoinFailure> TakePermissionsAgain(const Rewrite& rewrite) {
        RegularFile joined;
        std::error_code error = joined.Open(rewrite.joined, RegularFile::Access::kRead);
        if (!error) {
            error = joined.TakeAttributesOf(held_[rewrite.track], false);
        }
        return error ? std::optional(SystemFailure(error)) : std::nullopt;
    }

    // A replacement that failed: every track put back as it was, and the joined ones removed.
    std::vector<JoinedTrack> Undone(const JoinFailure& failure) {
        undoError_ = UndoJoin(folder_, JournalEntries());
        return AllFailed(failure);
    }

    // The tracks the join leaves where they are: their padding silenced in place.
    void RepairTheRest() {
        RepairOptions repair;
        repair.keepModificationTime = options_.keepModificationTime;
        repair.lockWait = options_.lockWait;
        for (std::size_t i = 0; i < held_.size(); ++i) {
            if (held_[i].IsOpen()) {
                tracks_[i].outcome = RepairInPlace(PathOf(i), held_[i], repair);
            }
        }
    }

    void Fail(std::size_t track, const JoinFailure& failure) {
        ConversionOutcome& outcome = tracks_[track].outcome;
        outcome.status = ConversionStatus::kFailed;
        outcome.changedBytes = 0;
        outcome.changedInsideSamples = 0;
        outcome.stage = failure.stage;
        outcome.cause = failure.cause;
        outcome.error = failure.error;
    }

    std::vector<JoinedTrack> AllFailed(const JoinFailure& failure) {
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            Fail(i, failure);
        }
        stopped_ = true;
        return std::move(tracks_);
    }

    const AlbumPlan& plan_;
    const InPlaceJoinOptions& options_;
    const fs::path folder_;
    std::vector<RegularFile> held_;
    std::vector<JoinedTrack> tracks_;
    std::vector<Rewrite> rewrites_;
    bool journalWritten_ = false;
    bool stopped_ = false;
    std::optional<std::size_t> stoppedBy_;  // the track in hand when the join stopped
    std::error_code undoError_;
};

// The first track that is a symbolic link or has other hard links.
std::optional<fs::path> LinkedTrack(const AlbumPlan& plan) {
    for (const AlbumSource& source : plan.sources) {
        std::error_code error;
        RegularFile file;
        if (fs::is_symlink(fs::symlink_status(source.path, error)) ||
            (!file.Open(source.path, RegularFile::Access::kRead) && file.LinkCount() > 1)) {
            return source.path;
        }
    }
    return std::nullopt;
}

// Files a join holds open beside its tracks: the joined track in hand, the journal, the
// folder's lock, and what the process has open already.
constexpr std::uint64_t kFilesBesideTracks = 64;

// Whether the process may hold every track open at once, the limit raised as far as the
// system lets a process raise it itself.
bool MayHoldOpen(std::size_t tracks) {
#if defined(_WIN32)
    static_cast<void>(tracks);
    return true;  // handles have no limit of that size
#else
    const rlim_t needed = static_cast<rlim_t>(tracks) + kFilesBesideTracks;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        limit.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed;
#endif
}

void NotJoinedFor(JoinCause cause, fs::path causedBy, AlbumPlan& plan) {
    plan.tracks.clear();
    plan.notJoined = cause;
    plan.causedBy = std::move(causedBy);
}

// Why a planned album may not be joined in its folder, if it may not.
void CheckForInPlace(AlbumPlan& plan) {
    if (!plan.Joined()) {
        return;
    }
    if (const std::optional<fs::path> linked = LinkedTrack(plan)) {
        NotJoinedFor(JoinCause::kLinked, *linked, plan);
    } else if (!MayHoldOpen(plan.tracks.size())) {
        NotJoinedFor(JoinCause::kTooManyTracks, FolderOf(plan.sources.front().path), plan);
    }
}

}  // namespace

InPlaceJoin JoinAlbumInPlace(const std::vector<fs::path>& tracksInRun,
                             const InPlaceJoinOptions& options) {
    InPlaceJoin result;
    if (tracksInRun.empty()) {
        result.plan = PlanAlbum(tracksInRun, result.error);
        return result;
    }
    const fs::path folder = FolderOf(tracksInRun.front());
    FolderLock lock;
    if ((result.error = lock.Hold(folder, options.lockWait))) {
        if (result.error == std::errc::device_or_resource_busy) {
            // Another join is working on these tracks: anything done to them now would be
            // undone by it, or would undo it.
            result.error.clear();
            NotJoinedFor(JoinCause::kBusy, folder, result.plan);
        }
        result.plan.causedBy = folder;
        return result;
    }
    result.interrupted = FinishInterruptedJoin(folder);
    if (result.interrupted.problem) {
        result.error = result.interrupted.error;
        result.plan.causedBy = result.interrupted.causedBy;
        return result;
    }
    result.plan = PlanAlbum(tracksInRun, result.error);
    CheckForInPlace(result.plan);
    if (!result.error && result.plan.Joined()) {
        AlbumReplacement replacement(result.plan, options);
        result.tracks = replacement.Run();
        result.stopped = replacement.Stopped();
        result.stoppedBy = replacement.StoppedBy();
        result.undoError = replacement.UndoError();
    }
    return result;
}

}  // namespace dsf
