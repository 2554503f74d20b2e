// What a join in place that was cut short left in its folder (join_journal.h), finished or
// undone by the next join of the folder or by a repair in place of one of its tracks before
// either writes anything; and the steps of a join that both it and that recovery take.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "join_journal.h"

namespace dsf {

// What a join that was cut short left in the folder, and what became of it.
enum class InterruptedJoinProblem {
    // The journal is not one this program wrote, or cannot be read: nothing was touched.
    kJournalUnreadable,
    // A track named in the journal changed after the join was cut short, once the join could
    // no longer be undone (its originals were being removed, or the journal was written by an
    // earlier version that kept none): it keeps its change, and its joined form is removed.
    kTrackChanged,
    // A track could not be renamed; the journal stays for the next run.
    kNotFinished,
};

struct InterruptedJoin {
    bool found = false;         // a journal, or joined tracks or originals left behind
    std::size_t finished = 0;   // tracks that took their joined form now
    std::size_t undone = 0;     // tracks put back as they were before the join
    std::size_t discarded = 0;  // files of the join's own removed
    std::optional<InterruptedJoinProblem> problem;
    std::error_code error;  // what the system reported, with kJournalUnreadable or kNotFinished
    // The journal, or the track. Without a problem, when the join was undone: the track that
    // had changed since, which keeps its change.
    std::filesystem::path causedBy;
};

// Finishes or undoes what an interrupted join left in folder: finished when every track it
// names is as the join left it, else undone, every track put back as it was, so that no
// fragment of audio is lost or doubled. The caller holds the folder (FolderLock).
InterruptedJoin FinishInterruptedJoin(const std::filesystem::path& folder);

// The join's own steps, which a recovery retraces: the source kept aside under kept, as a
// second name where the file system has them (so that the track's own name names a whole
// track at every moment), else renamed; once every track is replaced, the originals removed,
// then the journal; and a join that stopped, every track put back as it was (the error when a
// rename back failed, and the journal stays for the next run).
std::error_code KeepOriginalAside(const std::filesystem::path& track,
                                  const std::filesystem::path& kept);
void RemoveOriginalsAndJournal(const std::filesystem::path& folder,
                               const std::vector<JournalEntry>& entries);
std::error_code UndoJoin(const std::filesystem::path& folder,
                         const std::vector<JournalEntry>& entries);

}  // namespace dsf
