// Joining an album in its own folder. The tracks depend on each other once joined, so the
// join is all or nothing: every joined track is written and synced beside its source before
// any source is replaced, and a journal (join_journal.h) lets the next join of the folder
// finish what a run that was killed began. Each track stays a whole DSF file throughout.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "album_join.h"
#include "regular_file.h"

namespace dsf {

// The moments of a join at which a test may stop it.
enum class JoinStep {
    kTrackWritten,    // a joined track is written beside its source (all are synced after)
    kJournalWritten,  // the journal is in place: from here on the join is finished, not undone
    kTrackReplaced,   // a joined track has taken its source's name
    kJournalRemoved,  // every track replaced and the journal gone
};

struct InPlaceJoinOptions {
    // Give each track its source's modification time, as the repair in place can.
    bool keepModificationTime = false;
    // How long to wait for another join of the folder, or a repair of one of its tracks.
    std::chrono::milliseconds lockWait = RegularFile::kLockWait;
    // Called at each step, with the track's index in the album where the step has one.
    std::function<void(JoinStep step, std::size_t track)> atStep;
};

// What a join that was cut short left in the folder, and what became of it.
enum class InterruptedJoinProblem {
    // The journal is not one this program wrote, or cannot be read: nothing was touched.
    kJournalUnreadable,
    // A track named in the journal changed after the join was cut short: it keeps its
    // change, and its joined form is removed.
    kTrackChanged,
    // A joined track could not be renamed over its source; the journal stays for the next run.
    kNotFinished,
};

struct InterruptedJoin {
    bool found = false;         // a journal, or joined tracks never put in place
    std::size_t finished = 0;   // tracks that took their joined form now
    std::size_t discarded = 0;  // joined tracks removed, their sources never replaced
    std::optional<InterruptedJoinProblem> problem;
    std::error_code error;  // what the system reported, with kJournalUnreadable or kNotFinished
    std::filesystem::path causedBy;  // the journal, or the track
};

struct InPlaceJoin {
    // With a problem, nothing more was done: the album was neither planned nor touched.
    InterruptedJoin interrupted;
    // When not joined, the album's tracks are as they were: the caller gives each the
    // padding-only repair instead.
    AlbumPlan plan;
    // The folder could not be held or listed, an interrupted join not finished, or a track
    // not read (plan.causedBy); nothing was joined.
    std::error_code error;
    // When joined: one per track, in album order; outcome.output is the track itself. A
    // failure before any source was replaced is the album's: every track then carries it,
    // and none was changed (stopped).
    std::vector<JoinedTrack> tracks;
    bool stopped = false;
    // With stopped: the track the failure is about, unless it was the folder's journal.
    std::optional<std::size_t> stoppedBy;
};

// Finishes or undoes what an interrupted join left in folder. The caller holds the folder
// (FolderLock).
InterruptedJoin FinishInterruptedJoin(const std::filesystem::path& folder);

// Joins the album of tracksInRun (one folder's files, in its order) in place: the folder held
// against other joins, an interrupted join finished first, then the album planned and, when it
// may be joined, every track that changes written beside its source, checked, and renamed
// over it in one journaled step. A track that the join leaves as it stands but for its padding
// (every track of an album joined before) gets the padding-only repair in place instead, so a
// second join writes nothing. An album with a track that is a symbolic link or has other hard
// links is not joined (kLinked). A source no longer as the plan read it, or that cannot be opened
// for writing, stops the join before any source is replaced.
InPlaceJoin JoinAlbumInPlace(const std::vector<std::filesystem::path>& tracksInRun,
                             const InPlaceJoinOptions& options = {});

}  // namespace dsf
