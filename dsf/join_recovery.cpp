// Finishing or undoing what a join in place cut short left in its folder, by the journal and
// the state of each track it names.
#include "join_recovery.h"

#include <algorithm>

#include "durable_steps.h"
#include "file_copy.h"
#include "join_journal.h"

namespace dsf {
namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

void Remove(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// ---- A journal's tracks, wherever a join left them ----

// Where one track of the journal stands. A join keeps the source aside, then renames its
// joined track into its place, and removes the originals only once every track is replaced.
enum class EntryState {
    kWaiting,   // the source in its place, its joined track beside it
    kHalfway,   // the source aside (and, as a second name, in its place), its joined track not
    kReplaced,  // the joined track in its place, the source aside
    kDone,      // the joined track in its place, its original already removed
    kUnknown,   // none of these: a name missing that the join never removes
};

struct EntryPaths {
    fs::path joined;
    fs::path track;
    fs::path kept;
};

EntryPaths PathsOf(const fs::path& folder, const JournalEntry& entry) {
    return {folder / entry.joinedName, folder / entry.trackName, folder / entry.keptName};
}

EntryState StateOf(const EntryPaths& at) {
    const bool joined = Exists(at.joined);
    const bool kept = Exists(at.kept);
    const bool track = Exists(at.track);
    if (joined && !kept && track) {
        return EntryState::kWaiting;
    }
    if (joined && kept) {
        return EntryState::kHalfway;
    }
    if (!joined && kept && track) {
        return EntryState::kReplaced;
    }
    return !joined && !kept && track ? EntryState::kDone : EntryState::kUnknown;
}

// Whether the track may still take its joined form: nobody changed the source since the join
// read it. A track in its joined form already may, even one changed since: a tagger's edit of
// the joined track keeps the album whole once the others are joined too.
bool MayFinish(EntryState state, const EntryPaths& at, const JournalEntry& entry) {
    switch (state) {
        case EntryState::kWaiting:
            return StampOfFileAt(at.track) == entry.source;
        case EntryState::kHalfway:
            return StampOfFileAt(at.kept) == entry.source;
        case EntryState::kReplaced:
        case EntryState::kDone:
            return true;
        case EntryState::kUnknown:
            break;
    }
    return false;
}

struct JournalTrack {
    EntryPaths at;
    FileStamp source;  // the source as the join read it
    FileStamp joined;  // the joined track as the join wrote it
    EntryState state = EntryState::kUnknown;
    bool mayFinish = false;
};

// Once every track is where the join is to leave it: the names a join no longer needs removed
// (the originals once finished, the joined tracks once undone), then the journal, each step
// synced.
void RemoveWithTheJournal(const fs::path& folder, const std::vector<JournalTrack>& tracks,
                          fs::path EntryPaths::*name) {
    SyncFolder(folder);
    for (const JournalTrack& track : tracks) {
        Remove(track.at.*name);
    }
    Remove(JournalPathIn(folder));
    SyncFolder(folder);
}

std::vector<JournalTrack> TracksOf(const fs::path& folder,
                                   const std::vector<JournalEntry>& entries) {
    std::vector<JournalTrack> tracks;
    for (const JournalEntry& entry : entries) {
        JournalTrack& track = tracks.emplace_back();
        track.at = PathsOf(folder, entry);
        track.source = entry.source;
        track.joined = entry.joined;
        track.state = StateOf(track.at);
        track.mayFinish = MayFinish(track.state, track.at, entry);
    }
    return tracks;
}

}  // namespace

std::error_code KeepOriginalAside(const fs::path& track, const fs::path& kept) {
    std::error_code error;
    fs::create_hard_link(track, kept, error);
    if (error) {
        return MoveReplacing(track, kept);
    }
    ReportDurableStep(DurableStep::kLinked, track);
    return {};
}

void RemoveOriginalsAndJournal(const fs::path& folder, const std::vector<JournalEntry>& entries) {
    SyncFolder(folder);
    for (const JournalEntry& entry : entries) {
        Remove(folder / entry.keptName);
    }
    Remove(JournalPathIn(folder));
    SyncFolder(folder);
}

namespace {

// Every track in its joined form. A track whose rename fails stops it, and the journal stays.
std::error_code FinishAll(const fs::path& folder, const std::vector<JournalTrack>& tracks,
                          InterruptedJoin& result) {
    for (const JournalTrack& track : tracks) {
        std::error_code error;
        if (track.state == EntryState::kWaiting) {
            error = KeepOriginalAside(track.at.track, track.at.kept);
        }
        if (!error &&
            (track.state == EntryState::kWaiting || track.state == EntryState::kHalfway)) {
            error = MoveReplacing(track.at.joined, track.at.track);
            result.finished += error ? 0 : 1;
        }
        if (error) {
            result.problem = InterruptedJoinProblem::kNotFinished;
            result.error = error;
            result.causedBy = track.at.track;
            return error;
        }
    }
    RemoveWithTheJournal(folder, tracks, &EntryPaths::kept);
    return {};
}

// Every track put back as it was before the join, the last replaced first. An original that
// is aside goes back to its name, unless a file other than its joined track (or the original
// itself, by a second name) stands there now: that one keeps its place. A rename that fails stops
// it, and the journal stays for the next run.
std::error_code UndoAll(const fs::path& folder, const std::vector<JournalTrack>& tracks,
                        InterruptedJoin& result) {
    for (auto track = tracks.rbegin(); track != tracks.rend(); ++track) {
        if (!Exists(track->at.kept)) {
            continue;
        }
        const std::optional<FileStamp> now =
            Exists(track->at.track) ? StampOfFileAt(track->at.track) : std::nullopt;
        if (now && *now == track->source) {
            Remove(track->at.kept);  // a second name of the track, which never left its place
            continue;
        }
        if (Exists(track->at.track) && now != track->joined) {
            continue;  // another file stands there now, which keeps its place
        }
        if (const std::error_code error = MoveReplacing(track->at.kept, track->at.track)) {
            result.problem = InterruptedJoinProblem::kNotFinished;
            result.error = error;
            result.causedBy = track->at.track;
            return error;
        }
        ++result.undone;
    }
    RemoveWithTheJournal(folder, tracks, &EntryPaths::joined);
    return {};
}

// The first track that is no longer as the join left it.
const JournalTrack* FirstChanged(const std::vector<JournalTrack>& tracks) {
    const auto changed = std::find_if(tracks.begin(), tracks.end(),
                                      [](const JournalTrack& track) { return !track.mayFinish; });
    return changed == tracks.end() ? nullptr : &*changed;
}

// The join finished when every track is as it left it, else undone; once its originals were
// being removed it can only be finished, and a track changed since keeps its change.
void SettleJournal(const fs::path& folder, const std::vector<JournalEntry>& entries,
                   InterruptedJoin& result) {
    std::vector<JournalTrack> tracks = TracksOf(folder, entries);
    const JournalTrack* changed = FirstChanged(tracks);
    if (changed == nullptr) {
        FinishAll(folder, tracks, result);
        return;
    }
    const bool undoable = std::none_of(tracks.begin(), tracks.end(), [](const JournalTrack& t) {
        return t.state == EntryState::kDone;
    });
    const fs::path changedTrack = changed->at.track;
    if (undoable) {
        if (!UndoAll(folder, tracks, result)) {
            result.causedBy = changedTrack;
        }
        return;
    }
    for (JournalTrack& track : tracks) {
        if (!track.mayFinish) {
            // It keeps its change, and its place.
            if (track.state == EntryState::kHalfway) {
                MoveReplacing(track.at.kept, track.at.track);
            }
            Remove(track.at.joined);
            track.state = EntryState::kDone;
        }
    }
    if (!FinishAll(folder, tracks, result)) {
        result.problem = InterruptedJoinProblem::kTrackChanged;
        result.causedBy = changedTrack;
    }
}

// A journal of the first version, which kept no originals: its joined tracks are put in place
// of their sources, but for a source that changed since. The journal goes only once every
// track is done with.
void FinishFirstVersionJournal(const fs::path& folder, const std::vector<JournalEntry>& entries,
                               InterruptedJoin& result) {
    for (const JournalEntry& entry : entries) {
        const fs::path joined = folder / entry.joinedName;
        const fs::path track = folder / entry.trackName;
        if (!Exists(joined)) {
            continue;  // replaced before the run was cut short
        }
        if (StampOfFileAt(track) != entry.source) {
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

// Joined tracks, originals and journals that no journal in place names: their sources were
// never replaced, or every one was.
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

}  // namespace

std::error_code UndoJoin(const fs::path& folder, const std::vector<JournalEntry>& entries) {
    InterruptedJoin undo;
    return UndoAll(folder, TracksOf(folder, entries), undo);
}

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
        const bool firstVersion = !journal->empty() && journal->front().keptName.empty();
        if (firstVersion) {
            FinishFirstVersionJournal(folder, *journal, result);
        } else {
            SettleJournal(folder, *journal, result);
        }
        if (result.problem == InterruptedJoinProblem::kNotFinished) {
            return result;
        }
    }
    RemoveLeftovers(folder, result);
    return result;
}

}  // namespace dsf
