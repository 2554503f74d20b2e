// The journal an in-place join keeps in the album's folder while it puts the joined tracks in
// place of their sources. Joined tracks depend on each other: a run stopped between two
// replacements would leave a fragment in two tracks, or in none. So every joined track is
// written and synced beside its source first, under a name of its own; then the journal names
// them all; only then are they renamed over their sources, and the journal removed. A run that
// finds a journal finishes the renaming; one that finds joined tracks without a journal
// removes them, since no source was replaced yet.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "regular_file.h"

namespace dsf {

// One track to be replaced: the joined track's name and the source's, both in the folder,
// and the source as it was when the join read it.
struct JournalEntry {
    std::filesystem::path joinedName;
    std::filesystem::path trackName;
    FileStamp source;

    bool operator==(const JournalEntry&) const = default;
};

// Where the join keeps its journal, and its joined tracks while they wait: hidden names of a
// fixed form, so that a later run knows them for its own.
std::filesystem::path JournalPathIn(const std::filesystem::path& folder);
std::filesystem::path JoinedTrackPathIn(const std::filesystem::path& folder, std::size_t track);
// Whether the name is one a join writes, and a run that found it may remove.
bool IsJoinLeftover(const std::filesystem::path& name);

// Writes the journal under a name of its own, syncs it, renames it into place and syncs the
// folder: from then on, a journal is there whole or not at all.
std::error_code WriteJournal(const std::filesystem::path& folder,
                             const std::vector<JournalEntry>& entries);

// The folder's journal: nothing when there is none (error clear); error set when it cannot be
// read, and illegal_byte_sequence when it is not a journal this program wrote.
std::optional<std::vector<JournalEntry>> ReadJournal(const std::filesystem::path& folder,
                                                     std::error_code& error);

// The journal's text, and the entries its text holds (nothing when it is not one).
std::string JournalText(const std::vector<JournalEntry>& entries);
std::optional<std::vector<JournalEntry>> JournalEntriesOf(const std::string& text);

}  // namespace dsf
