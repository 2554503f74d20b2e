// What a conversion run is asked to do, as every front end asks it: the items, where the
// results go, the mode and its options, the question before a copy is replaced, and the stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "regular_file.h"
#include "tail_silencer.h"

namespace hushtail::engine {

// One thing the run works on, and a tag the caller gives it (a window's row) that comes back
// with every event about it. A file found by searching a folder item carries that item's tag.
struct RunItem {
    std::filesystem::path path;
    std::uint64_t tag = 0;
};

struct RunRequest {
    std::vector<RunItem> items;
    // Items as a command line names them: folders are searched, and every candidate is
    // inspected and accepted or refused by the intake's rules. Without it, items are files
    // already listed and inspected (a window's rows), taken as they are.
    bool search = false;
    // Repair each file where it stands; no copy, no output folder.
    bool inPlace = false;
    std::filesystem::path outputFolder;  // copies; empty: the default folder rule
    // Copies of a file found by searching a folder item go to the same place below the output
    // folder as the file is below that item (by default, the output folder is the current
    // folder plus the item's name), so that two albums' "Disc 1/01.dsf" do not meet. A file
    // named as an item itself keeps the default rule.
    bool keepTree = false;
    dsf::SilenceMode mode = dsf::SilenceMode::kTail;
    // Join the tracks of each folder at their blocks.
    bool gapless = false;
    // In place: put the format's 0x00 fill back in the padding instead of silencing it.
    bool restore = false;
    // Padding-only: also set right the header fields the writer got wrong.
    bool fixHeader = false;
    // In place: each file keeps its modification time.
    bool keepModificationTime = false;
    // Asked before an existing copy is replaced; without it, none is.
    dsf::ReplaceQuestion replaceExisting;
    // Once requested, no further file or album is taken up; what is in hand is finished and
    // told.
    std::stop_token stop;
    // How long a join in place waits for another join of the same folder before it leaves
    // the album as it stands.
    std::chrono::milliseconds joinLockWait = dsf::RegularFile::kLockWait;
    // For listed items: the item's path as it is now, or nothing when it is no longer listed
    // (a row removed before its turn), asked just before a file is taken up. Without it,
    // every item stands as given.
    std::function<std::optional<std::filesystem::path>(const RunItem&)> stillListed;
};

// The mode a run converts in: the repair in place and the join write the padding only.
dsf::SilenceMode ModeOf(const RunRequest& request);

}  // namespace hushtail::engine
