// Why a window's run did not join an album, as its report at the end names it, from the run
// engine's facts: the cause with the file it is about, or the read that failed.
#include "run_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnjoinedAlbumOfTest, TheReasonIsTheCauseOrTheFailedRead) {
    const std::filesystem::path folder = dsf::PathFromText("/m/アルバム");
    hushtail::engine::AlbumNotJoinedEvent incomplete;
    incomplete.folder = folder;
    incomplete.cause = dsf::JoinCause::kIncomplete;
    incomplete.causedBy = folder / "10.dsf";
    EXPECT_EQ(
        hushtail::UnjoinedAlbumOf(incomplete),
        (hushtail::texts::UnjoinedAlbum{
            "/m/アルバム", "フォルダのDSFファイルの一部しか実行に含まれていません。（10.dsf）"}));

    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    hushtail::engine::AlbumNotJoinedEvent unread;
    unread.folder = folder;
    unread.causedBy = folder / "02.dsf";
    unread.error = denied;
    const hushtail::texts::UnjoinedAlbum track = hushtail::UnjoinedAlbumOf(unread);
    EXPECT_EQ(track.folder, "/m/アルバム");
    EXPECT_TRUE(track.reason.starts_with("02.dsfを読み込めませんでした（")) << track.reason;
    EXPECT_TRUE(track.reason.ends_with("）")) << track.reason;
    EXPECT_GT(track.reason.size(), std::string("02.dsfを読み込めませんでした（）").size());

    // A folder that could not be held or listed is named as the folder.
    hushtail::engine::AlbumNotJoinedEvent listing;
    listing.folder = folder;
    listing.causedBy = folder;
    listing.error = denied;
    EXPECT_TRUE(
        hushtail::UnjoinedAlbumOf(listing).reason.starts_with("フォルダを読み込めませんでした（"))
        << hushtail::UnjoinedAlbumOf(listing).reason;
}

// A join that stopped names the track it stopped at, or says the tracks could not all be put
// back.
TEST(UnjoinedAlbumOfTest, AJoinThatStoppedNamesWhereAndWhetherItWasUndone) {
    hushtail::engine::AlbumNotJoinedEvent stopped;
    stopped.folder = dsf::PathFromText("/m/A");
    stopped.stopped = true;
    stopped.stoppedAt = dsf::PathFromText("/m/A/02.dsf");
    EXPECT_EQ(hushtail::UnjoinedAlbumOf(stopped).reason,
              hushtail::texts::StoppedJoinText("02.dsf"));
    stopped.undoError = std::make_error_code(std::errc::device_or_resource_busy);
    EXPECT_TRUE(hushtail::UnjoinedAlbumOf(stopped).reason.starts_with(
        "アルバムの結合が止まり、すべての曲を元に戻せませんでした"))
        << hushtail::UnjoinedAlbumOf(stopped).reason;
}

}  // namespace
