// Grouping a run's rows into albums, and joining one album's tracks.
#include "run_albums.h"

#include <unordered_map>

#include "album_join.h"
#include "system_error_text.h"

namespace hushtail {

namespace {

std::string FolderKey(const std::string& path) {
    return dsf::PathKey(dsf::PathText(dsf::PathFromText(path).parent_path()));
}

}  // namespace

std::vector<std::vector<RunFile>> AlbumsOf(const std::vector<RunFile>& files) {
    std::vector<std::vector<RunFile>> albums;
    std::unordered_map<std::string, std::size_t> byFolder;
    for (const RunFile& file : files) {
        const auto [at, added] = byFolder.emplace(FolderKey(file.path), albums.size());
        if (added) {
            albums.emplace_back();
        }
        albums[at->second].push_back(file);
    }
    return albums;
}

texts::UnjoinedAlbum UnjoinedAlbumOf(const std::filesystem::path& folder,
                                     const dsf::AlbumPlan& plan, const std::error_code& error) {
    const std::string fileName = ValidUtf8(dsf::PathText(plan.causedBy.filename()));
    std::string reason = plan.notJoined
                             ? texts::NotJoinedText(*plan.notJoined, fileName)
                             : texts::AlbumUnreadText(fileName, ValidUtf8(SystemErrorText(error)));
    return {ValidUtf8(dsf::PathText(folder)), std::move(reason)};
}

AlbumOutcome JoinAlbumCopies(const std::vector<std::filesystem::path>& tracks,
                             const dsf::CopyRequest& request) {
    std::error_code error;
    const dsf::AlbumPlan plan = dsf::PlanAlbum(tracks, error);
    AlbumOutcome outcome;
    if (!plan.Joined()) {
        const std::filesystem::path folder =
            tracks.empty() ? std::filesystem::path() : tracks.front().parent_path();
        outcome.notJoined = UnjoinedAlbumOf(folder, plan, error);
        return outcome;
    }
    for (dsf::JoinedTrack& track : dsf::WriteJoinedCopies(plan, request)) {
        outcome.tracks.push_back(std::move(track.outcome));
    }
    return outcome;
}

}  // namespace hushtail
