// Grouping a run's rows into albums, and joining one album's tracks.
#include "run_albums.h"

#include <utility>

#include "album_join_in_place.h"
#include "join_journal.h"
#include "system_error_text.h"

namespace hushtail {

namespace {

namespace fs = std::filesystem;

fs::path FolderOf(const std::vector<fs::path>& tracks) {
    return tracks.empty() ? fs::path() : tracks.front().parent_path();
}

std::string FileNameText(const fs::path& path) {
    return ValidUtf8(dsf::PathText(path.filename()));
}

std::string ErrorText(const std::error_code& error) {
    return ValidUtf8(SystemErrorText(error));
}

texts::UnjoinedAlbum Unjoined(const fs::path& folder, const std::string& reason) {
    return {ValidUtf8(dsf::PathText(folder)), ValidUtf8(reason)};
}

// A join that stopped names the track at fault, or the journal.
std::string StoppedReason(const fs::path& folder, const dsf::InPlaceJoin& join) {
    if (join.undoError) {
        return texts::JoinNotUndoneText(ErrorText(join.undoError));
    }
    if (join.stoppedBy) {
        return texts::StoppedJoinText(FileNameText(join.tracks.at(*join.stoppedBy).outcome.source));
    }
    const std::error_code error =
        join.tracks.empty() ? std::error_code() : join.tracks.front().outcome.error;
    return texts::JournalUnwrittenText(FileNameText(dsf::JournalPathIn(folder)), ErrorText(error));
}

}  // namespace

std::vector<std::vector<RunFile>> AlbumsOf(const std::vector<RunFile>& files) {
    std::vector<fs::path> paths;
    for (const RunFile& file : files) {
        paths.push_back(dsf::PathFromText(file.path));
    }
    std::vector<std::vector<RunFile>> albums;
    for (const std::vector<std::size_t>& album : dsf::AlbumsAmong(paths)) {
        std::vector<RunFile>& rows = albums.emplace_back();
        for (const std::size_t index : album) {
            rows.push_back(files[index]);
        }
    }
    return albums;
}

// A folder that could not be held or listed is named as the folder, not by its own name.
texts::UnjoinedAlbum UnjoinedAlbumOf(const fs::path& folder, const dsf::AlbumPlan& plan,
                                     const std::error_code& error) {
    const std::string fileName =
        plan.causedBy == folder ? std::string() : FileNameText(plan.causedBy);
    return Unjoined(folder, plan.notJoined ? texts::NotJoinedText(*plan.notJoined, fileName)
                                           : texts::AlbumUnreadText(fileName, ErrorText(error)));
}

AlbumRunOutcome JoinAlbumCopies(const std::vector<fs::path>& tracks,
                                const dsf::CopyRequest& request) {
    std::error_code error;
    const dsf::AlbumPlan plan = dsf::PlanAlbum(tracks, error);
    AlbumRunOutcome outcome;
    if (!plan.Joined()) {
        outcome.notJoined = UnjoinedAlbumOf(FolderOf(tracks), plan, error);
        outcome.convertEach = true;
        return outcome;
    }
    for (dsf::JoinedTrack& track : dsf::WriteJoinedCopies(plan, request)) {
        outcome.tracks.push_back(std::move(track.outcome));
    }
    return outcome;
}

// An earlier join that could not be finished keeps the album as it stands: a repair of one of
// its tracks would keep the next join from finishing it.
AlbumRunOutcome JoinAlbumInItsFolder(const std::vector<fs::path>& tracks) {
    const fs::path folder = FolderOf(tracks);
    dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(tracks);
    AlbumRunOutcome outcome;
    if (join.interrupted.problem) {
        outcome.notJoined = Unjoined(
            folder,
            texts::InterruptedJoinText(join.interrupted, ErrorText(join.interrupted.error)));
        return outcome;
    }
    if (join.error || !join.plan.Joined()) {
        outcome.notJoined = UnjoinedAlbumOf(folder, join.plan, join.error);
        // Another join is working on the tracks: a repair of them now would undo it.
        outcome.convertEach = join.plan.notJoined != dsf::JoinCause::kBusy;
        return outcome;
    }
    if (join.stopped) {
        outcome.stopped = true;
        outcome.stoppedBy = join.stoppedBy;
        outcome.notJoined = Unjoined(folder, StoppedReason(folder, join));
    }
    for (dsf::JoinedTrack& track : join.tracks) {
        outcome.tracks.push_back(std::move(track.outcome));
    }
    return outcome;
}

}  // namespace hushtail
