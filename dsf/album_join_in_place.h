// Joining an album in its own folder. The tracks depend on each other once joined, so the
// join is all or nothing: every joined track is written and synced beside its source before
// any source is replaced, every original is kept aside until all are replaced, and a journal
// (join_journal.h) lets the next join of the folder finish, or undo, what a run that was
// killed began. A track that cannot be replaced, or that another program changed, puts every
// track back as it was.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "album_join.h"
#include "join_recovery.h"
#include "regular_file.h"

namespace dsf {

// The moments of a join at which a test may stop it.
enum class JoinStep {
    kTrackWritten,    // a joined track is written beside its source (all are synced after)
    kJournalWritten,  // the journal is in place: from here on a later run finishes or undoes it
    kOriginalKept,    // a source is renamed aside, its joined track not yet in its place
    kTrackReplaced,   // a joined track has taken its source's name
    kJournalRemoved,  // every track replaced, the originals and the journal gone
};

struct InPlaceJoinOptions {
    // Give each track its source's modification time, as the repair in place can.
    bool keepModificationTime = false;
    // How long to wait for another join of the folder, or a repair of one of its tracks.
    std::chrono::milliseconds lockWait = RegularFile::kLockWait;
    // Called at each step, with the track's index in the album where the step has one.
    std::function<void(JoinStep step, std::size_t track)> atStep;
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
    // When joined: one per track, in album order (the natural order of their names, whatever
    // order they were given in); outcome.source and outcome.output are the track itself. A
    // failure is the album's: every track then carries it, and every track is as it was
    // (stopped).
    std::vector<JoinedTrack> tracks;
    bool stopped = false;
    // With stopped: the track the failure is about, unless it was the folder's journal or the
    // folder itself (outcome.output then names the folder).
    std::optional<std::size_t> stoppedBy;
    // With stopped: the tracks could not all be put back as they were. The journal stays, and
    // the next join of the folder (or repair in place of one of its tracks) finishes or undoes
    // the join.
    std::error_code undoError;
};

// Joins the album of tracksInRun (one folder's files, in any order: the album's is the natural
// order of their names) in place: the folder held against other joins (an album whose folder
// another join holds past options.lockWait is not joined: kBusy, and nothing is touched), an
// interrupted join finished first, then the album planned and, when it may be joined, every
// track that changes written beside its source, checked, and put in its place in one
// journaled step. A track that the join leaves as it stands but for its padding (every track of
// an album joined before) gets the padding-only repair in place instead, so a second join
// writes nothing. An album with a track that is a symbolic link or has other hard links is not
// joined (kLinked), nor one of more tracks than the process may hold open (kTooManyTracks). A
// source no longer as the plan read it, checked again just before it is replaced, one that
// cannot be opened for writing, or a replacement that fails, stops the join and puts every
// track back as it was.
InPlaceJoin JoinAlbumInPlace(const std::vector<std::filesystem::path>& tracksInRun,
                             const InPlaceJoinOptions& options = {});

}  // namespace dsf
