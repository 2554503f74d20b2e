// A run that joins albums: its rows taken folder by folder, and one folder's tracks joined as
// copies, or, where they may not be joined, the reason in the window's words.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// What became of an album: its tracks joined, each with its copy's outcome; or not joined, and
// why, so that each track gets the padding-only conversion on its own.
struct AlbumOutcome {
    std::vector<dsf::ConversionOutcome> tracks;  // when joined: one per track, in album order
    std::optional<texts::UnjoinedAlbum> notJoined;

    bool Joined() const { return !notJoined.has_value(); }
};

// Plans the album of tracks (one folder's files, in its order) and, when they may be joined,
// writes their joined copies as request says (its mode does not apply).
AlbumOutcome JoinAlbumCopies(const std::vector<std::filesystem::path>& tracks,
                             const dsf::CopyRequest& request);

// The folder of an album, and why its plan did not join it: the cause, or the error that
// kept it from being planned.
texts::UnjoinedAlbum UnjoinedAlbumOf(const std::filesystem::path& folder,
                                     const dsf::AlbumPlan& plan, const std::error_code& error);

}  // namespace hushtail
