#include "album_join_in_place.h"

#include "file_copy.h"
#include "folder_lock.h"
#include "in_place_repair.h"
#include "join_journal.h"

namespace dsf {
namespace {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& track) {
    const fs::path folder = track.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::optional<FileStamp> StampOf(const fs::path& path) {
    RegularFile file;
    if (file.Open(path, RegularFile::Access::kRead)) {
        return std::nullopt;
    }
    return file.Stamp();
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

void Remove(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Puts the journal's joined tracks in place of their sources, but for a source that changed
// since. The journal goes only once every track is done with.
void FinishJournal(const fs::path& folder, const std::vector<JournalEntry>& entries,
                   InterruptedJoin& result) {
    for (const JournalEntry& entry : entries) {
        const fs::path joined = folder / entry.joinedName;
        const fs::path track = folder / entry.trackName;
        if (!Exists(joined)) {
            continue;  // replaced before the run was cut short
        }
        if (StampOf(track) != entry.source) {
            Remove(joined);
            ++result.discarded;
            result.problem = InterruptedJoinProblem::kTrackChanged;
            result.causedBy = track;
            continue;
        }
        if (const std::error_code error = MoveReplacing(joined, track)) {
            result.problem = InterruptedJoinProblem::kNotFinished;
            result.error = error;
            result.causedBy = track;
            return;
        }
        ++result.finished;
    }
    SyncFolder(folder);
    Remove(JournalPathIn(folder));
    SyncFolder(folder);
}

// Joined tracks and journals that no journal in place names: their sources were never
// replaced.
void RemoveLeftovers(const fs::path& folder, InterruptedJoin& result) {
    std::vector<fs::path> leftovers;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (IsJoinLeftover(entry->path().filename())) {
            leftovers.push_back(entry->path());
        }
    }
    for (const fs::path& leftover : leftovers) {
        Remove(leftover);
        ++result.discarded;
        result.found = true;
    }
}

// ---- The join ----

struct Rewrite {
    std::size_t track = 0;
    fs::path joined;
};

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
        if (!committed_) {
            for (const Rewrite& rewrite : rewrites_) {
                Remove(rewrite.joined);
            }
        }
    }

    AlbumReplacement(const AlbumReplacement&) = delete;
    AlbumReplacement& operator=(const AlbumReplacement&) = delete;

    // After Run: whether the join stopped before it replaced any source, and at which track.
    bool Stopped() const { return stopped_; }
    std::optional<std::size_t> StoppedBy() const { return stoppedBy_; }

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
                return AllFailed({FailureStage::kWritingOutput, FailureCause::kSystemError, error});
            }
            committed_ = true;
            Step(JoinStep::kJournalWritten, 0);
            ReplaceSources();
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
                return JoinFailure{FailureStage::kWritingOutput, FailureCause::kSystemError, error};
            }
            if (held_[i].Stamp() != plan_.sources[plan_.tracks[i].source].stamp) {
                return JoinFailure{
                    FailureStage::kReadingSource, FailureCause::kChangedWhileRepaired, {}};
            }
        }
        return std::nullopt;
    }

    std::optional<JoinFailure> WriteJoinedTracks() {
        for (std::size_t i = 0; i < plan_.tracks.size(); ++i) {
            if (MovesNothing(plan_, plan_.tracks[i])) {
                continue;
            }
            rewrites_.push_back({i, JoinedTrackPathIn(folder_, i)});
            stoppedBy_ = i;
            if (std::optional<JoinFailure> failure = WriteJoinedTrackOf(rewrites_.back())) {
                return failure;
            }
            Step(JoinStep::kTrackWritten, i);
        }
        return SyncJoinedTracks();
    }

    // Each joined track synced only once all are written: the disk takes each in, from its
    // StartWriteback on, while the later ones are made.
    std::optional<JoinFailure> SyncJoinedTracks() const {
        for (const Rewrite& rewrite : rewrites_) {
            RegularFile written;
            std::error_code error = written.Open(rewrite.joined, RegularFile::Access::kReadWrite);
            if (!error) {
                error = written.Sync();
            }
            if (const std::error_code closeError = written.Close(); !error) {
                error = closeError;
            }
            if (error) {
                return JoinFailure{FailureStage::kWritingOutput, FailureCause::kSystemError, error};
            }
        }
        return std::nullopt;
    }

    // The joined track, with its source's permissions.
    std::optional<JoinFailure> WriteJoinedTrackOf(const Rewrite& rewrite) {
        RegularFile out;
        if (const std::error_code error = out.Create(rewrite.joined)) {
            return JoinFailure{FailureStage::kWritingOutput, FailureCause::kSystemError, error};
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
        if (error) {
            return JoinFailure{FailureStage::kWritingOutput, FailureCause::kSystemError, error};
        }
        return std::nullopt;
    }

    std::optional<JoinFailure> CheckSources() {
        for (std::size_t i = 0; i < held_.size(); ++i) {
            if (held_[i].ChangedSinceOpen(PathOf(i)) != ChangeSinceOpen::kNone) {
                stoppedBy_ = i;
                return JoinFailure{
                    FailureStage::kReadingSource, FailureCause::kChangedWhileRepaired, {}};
            }
        }
        return std::nullopt;
    }

    std::vector<JournalEntry> JournalEntries() const {
        std::vector<JournalEntry> entries;
        for (const Rewrite& rewrite : rewrites_) {
            entries.push_back({rewrite.joined.filename(), PathOf(rewrite.track).filename(),
                               held_[rewrite.track].Stamp()});
        }
        return entries;
    }

    // When a rename fails, the tracks not yet replaced say so, and the journal stays for the
    // next join of the folder to finish.
    void ReplaceSources() {
        for (std::size_t done = 0; done < rewrites_.size(); ++done) {
            const Rewrite& rewrite = rewrites_[done];
            // Windows renames nothing over an open file.
            held_[rewrite.track].Close();
            if (const std::error_code error =
                    MoveReplacing(rewrite.joined, PathOf(rewrite.track))) {
                for (std::size_t left = done; left < rewrites_.size(); ++left) {
                    Fail(rewrites_[left].track,
                         {FailureStage::kWritingOutput, FailureCause::kSystemError, error});
                }
                return;
            }
            tracks_[rewrite.track].outcome.status = ConversionStatus::kConverted;
            Step(JoinStep::kTrackReplaced, rewrite.track);
        }
        SyncFolder(folder_);
        Remove(JournalPathIn(folder_));
        SyncFolder(folder_);
        Step(JoinStep::kJournalRemoved, 0);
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
    // Once the journal is in place, the joined tracks are the album's and must stay.
    bool committed_ = false;
    bool stopped_ = false;
    std::optional<std::size_t> stoppedBy_;  // the track in hand when the join stopped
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

void NotJoinedFor(JoinCause cause, fs::path causedBy, AlbumPlan& plan) {
    plan.tracks.clear();
    plan.notJoined = cause;
    plan.causedBy = std::move(causedBy);
}

}  // namespace

InterruptedJoin FinishInterruptedJoin(const fs::path& folder) {
    InterruptedJoin result;
    std::error_code error;
    const std::optional<std::vector<JournalEntry>> journal = ReadJournal(folder, error);
    if (error) {
        result.found = true;
        result.problem = InterruptedJoinProblem::kJournalUnreadable;
        result.error = error;
        result.causedBy = JournalPathIn(folder);
        return result;
    }
    if (journal) {
        result.found = true;
        FinishJournal(folder, *journal, result);
        if (result.problem == InterruptedJoinProblem::kNotFinished) {
            return result;
        }
    }
    RemoveLeftovers(folder, result);
    return result;
}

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
    if (const std::optional<fs::path> linked =
            result.plan.Joined() ? LinkedTrack(result.plan) : std::nullopt) {
        NotJoinedFor(JoinCause::kLinked, *linked, result.plan);
    }
    if (!result.error && result.plan.Joined()) {
        AlbumReplacement replacement(result.plan, options);
        result.tracks = replacement.Run();
        result.stopped = replacement.Stopped();
        result.stoppedBy = replacement.StoppedBy();
    }
    return result;
}

}  // namespace dsf
