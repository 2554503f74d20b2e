// The journal an in-place join keeps in the album's folder while it puts the joined tracks in
// place of their sources. Joined tracks depend on each other: a run stopped between two
// replacements would leave a fragment in two tracks, or in none. So every joined track is
// written and synced beside its source first, under a name of its own; then the journal names
// them all; only then is each source renamed aside, under a name of its own, and its joined
// track renamed into its place. The originals stay until every track is replaced, so that a
// join that cannot replace one track puts every track back. Once all are replaced the
// originals go, then the journal. A run that finds a journal finishes the join or undoes it;
// one that finds joined tracks or originals without a journal removes them, since no source
// was replaced yet, or every one was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "regular_file.h"

namespace dsf {

// One track to be replaced: the joined track's name, the source's and the name the source is
// kept under until every track is replaced, all in the folder; the source as the join read it
// and the joined track as it was written. A journal of the first version, which kept no
// originals, has no keptName and no joined stamp.
struct JournalEntry {
    std::filesystem::path joinedName;
    std::filesystem::path trackName;
    FileStamp source;
    std::filesystem::path keptName;
    FileStamp joined;

    bool operator==(const JournalEntry&) const = default;
};

// Where the join keeps its journal, its joined tracks while they wait, and the originals while
// the tracks are replaced: hidden names of a fixed form, so that a later run knows them for
// its own.
std::filesystem::path JournalPathIn(const std::filesystem::path& folder);
std::filesystem::path JoinedTrackPathIn(const std::filesystem::path& folder, std::size_t track);
std::filesystem::path KeptTrackPathIn(const std::filesystem::path& folder, std::size_t track);
// Whether folder holds the journal of a join that was cut short.
bool HoldsUnfinishedJoin(const std::filesystem::path& folder);

// Whether the name is one a join writes, and a run that found it without a journal may remove.
bool IsJoinLeftover(const std::filesystem::path& name);
bool IsJoinedTrackName(const std::filesystem::path& name);
bool IsKeptTrackName(const std::filesystem::path& name);

// Writes the journal under a name of its own, syncs it, renames it into place and syncs the
// folder: from then on, a journal is there whole or not at all.
std::error_code WriteJournal(const std::filesystem::path& folder,
                             const std::vector<JournalEntry>& entries);

// The folder's journal: nothing when there is none (error clear); error set when it cannot be
// read, and illegal_byte_sequence when it is not a journal this program wrote.
std::optional<std::vector<JournalEntry>> ReadJournal(const std::filesystem::path& folder,
                                                     std::error_code& error);

// The journal's text, and the entries its text holds: nothing when it is not one, or when it
// names anything but DSF tracks and the join's own names, or one name twice, since a run that
// trusts it renames and removes the files it names.
std::string JournalText(const std::vector<JournalEntry>& entries);
std::optional<std::vector<JournalEntry>> JournalEntriesOf(const std::string& text);

}  // namespace dsf
