// A run that joins albums: its rows taken folder by folder, and one folder's tracks joined as
// copies or in place, or, where they may not be joined, the reason in the window's words.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "album_join.h"
#include "file_list.h"
#include "tail_silencer.h"
#include "window_texts.h"

namespace hushtail {

// A row of a run and the path it names (FileList::FilePath).
struct RunFile {
    RowId row = 0;
    std::string path;
    bool operator==(const RunFile&) const = default;
};

// The files of each folder, one album a folder: the albums in the order of their first files,
// the files of an album in the order given. Folders are compared as the file system compares
// names.
std::vector<std::vector<RunFile>> AlbumsOf(const std::vector<RunFile>& files);

// What became of an album.
struct AlbumRunOutcome {
    // When the join wrote its tracks, or stopped before it replaced any: one per track, in
    // album order.
    std::vector<dsf::ConversionOutcome> tracks;
    // A join in place that stopped: every track failed with the failure of the one named, and
    // none was changed. Without a track, the journal stopped it.
    bool stopped = false;
    std::optional<std::size_t> stoppedBy;
    // Why the album was not joined, for the report at the end of the run.
    std::optional<texts::UnjoinedAlbum> notJoined;
    // Not joined: each track is to get the padding-only conversion on its own. An album whose
    // earlier join in place could not be finished, or whose join stopped, is left as it is.
    bool convertEach = false;
};

// Plans the album of tracks (one folder's files, in its order) and, when they may be joined,
// writes their joined copies as request says (its mode does not apply).
AlbumRunOutcome JoinAlbumCopies(const std::vector<std::filesystem::path>& tracks,
                                const dsf::CopyRequest& request);

// Joins the album of tracks in its own folder (dsf::JoinAlbumInPlace): the tracks themselves
// become the joined ones.
AlbumRunOutcome JoinAlbumInItsFolder(const std::vector<std::filesystem::path>& tracks);

// The folder of an album, and why its plan did not join it: the cause, or the error that
// kept it from being planned (with the file it is about, or the folder's own).
texts::UnjoinedAlbum UnjoinedAlbumOf(const std::filesystem::path& folder,
                                     const dsf::AlbumPlan& plan, const std::error_code& error);

}  // namespace hushtail
