// A run's rows taken as albums, one a folder: where each album stands, and which rows it holds
// in which order.
#include "run_albums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hushtail::RunFile;

// Rows numbered from 1 in the order of the paths.
std::vector<RunFile> FilesAt(const std::vector<std::string>& paths) {
    std::vector<RunFile> files;
    for (const std::string& path : paths) {
        files.push_back({files.size() + 1, dsf::PathText(dsf::PathFromText(path))});
    }
    return files;
}

// The rows of each album.
std::vector<std::vector<hushtail::RowId>> RowsOf(const std::vector<std::vector<RunFile>>& albums) {
    std::vector<std::vector<hushtail::RowId>> rows;
    for (const std::vector<RunFile>& album : albums) {
        rows.emplace_back();
        for (const RunFile& file : album) {
            rows.back().push_back(file.row);
        }
    }
    return rows;
}

struct GroupingCase {
    const char* label;
    std::vector<std::string> paths;
    std::vector<std::vector<hushtail::RowId>> albums;
};

TEST(AlbumsOfTest, EachFolderIsOneAlbumWhereItsFirstRowStands) {
    const GroupingCase cases[] = {
        {"nothing", {}, {}},
        {"one folder", {"/m/A/1.dsf", "/m/A/2.dsf", "/m/A/10.dsf"}, {{1, 2, 3}}},
        // A folder's rows need not be next to each other, nor in order: an album's tracks come
        // in the natural order of their names, whatever order the rows give.
        {"interleaved folders",
         {"/m/A/2.dsf", "/m/B/1.dsf", "/m/A/1.dsf", "/m/B/2.dsf", "/m/C/1.dsf"},
         {{3, 1}, {2, 4}, {5}}},
        {"shell order", {"/m/A/1.dsf", "/m/A/10.dsf", "/m/A/11.dsf", "/m/A/2.dsf"}, {{1, 4, 2, 3}}},
        // A subfolder is an album of its own, and so is its parent.
        {"disc folders",
         {"/m/A/Disc 1/1.dsf", "/m/A/x.dsf", "/m/A/Disc 2/1.dsf", "/m/A/Disc 1/2.dsf"},
         {{1, 4}, {2}, {3}}},
        // Folders of the same name in other places are other albums.
        {"same name elsewhere", {"/m/A/CD/1.dsf", "/m/B/CD/1.dsf"}, {{1}, {2}}},
    };
    for (const GroupingCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<RunFile> files = FilesAt(c.paths);
        const std::vector<std::vector<RunFile>> albums = hushtail::AlbumsOf(files);
        EXPECT_EQ(RowsOf(albums), c.albums);
        for (const std::vector<RunFile>& album : albums) {
            for (const RunFile& file : album) {
                EXPECT_EQ(file, files[file.row - 1]);
            }
        }
    }
}

// Folders are compared as the file system compares names: on Windows without regard to case.
TEST(AlbumsOfTest, FoldersCompareAsTheFileSystemComparesNames) {
    const std::vector<RunFile> files = FilesAt({"/m/Album/1.dsf", "/m/ALBUM/2.dsf"});
#if defined(_WIN32)
    const std::vector<std::vector<hushtail::RowId>> expected = {{1, 2}};
#else
    const std::vector<std::vector<hushtail::RowId>> expected = {{1}, {2}};
#endif
    EXPECT_EQ(RowsOf(hushtail::AlbumsOf(files)), expected);
}

// Why a plan did not join an album, as the report names it: the cause with the file it is
// about, or the read that failed.
TEST(UnjoinedAlbumOfTest, TheReasonIsTheCauseOrTheFailedRead) {
    const std::filesystem::path folder = dsf::PathFromText("/m/アルバム");
    dsf::AlbumPlan incomplete;
    incomplete.notJoined = dsf::JoinCause::kIncomplete;
    incomplete.causedBy = folder / "10.dsf";
    EXPECT_EQ(
        hushtail::UnjoinedAlbumOf(folder, incomplete, {}),
        (hushtail::texts::UnjoinedAlbum{
            "/m/アルバム", "フォルダのDSFファイルの一部しか実行に含まれていません。（10.dsf）"}));

    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    dsf::AlbumPlan unread;
    unread.causedBy = folder / "02.dsf";
    const hushtail::texts::UnjoinedAlbum track = hushtail::UnjoinedAlbumOf(folder, unread, denied);
    EXPECT_EQ(track.folder, "/m/アルバム");
    EXPECT_TRUE(track.reason.starts_with("02.dsfを読み込めませんでした（")) << track.reason;
    EXPECT_TRUE(track.reason.ends_with("）")) << track.reason;
    EXPECT_GT(track.reason.size(), std::string("02.dsfを読み込めませんでした（）").size());

    const hushtail::texts::UnjoinedAlbum listing =
        hushtail::UnjoinedAlbumOf(folder, dsf::AlbumPlan{}, denied);
    EXPECT_TRUE(listing.reason.starts_with("フォルダを読み込めませんでした（")) << listing.reason;
}

}  // namespace
