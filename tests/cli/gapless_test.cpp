// convert --gapless: the tracks of each folder joined at their blocks in the copies, and an
// album that may not be joined copied in the padding-only mode, each track saying why.
#include <gtest/gtest.h>
#include <locale.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

using json = nlohmann::json;

// Three tracks whose audio ends 1000, 3000 and 500 bytes into a block: the first hands 1000
// bytes to the second, which then ends 4000 bytes into a block and hands those to the last.
class GaplessTest : public testing::Test {
  protected:
    GaplessTest() {
        for (const Track& track : tracks) {
            originals.push_back(
                WriteBytes(album / track.name, dsftest::BuildDsf(track.blocks.Fixture())));
        }
    }

    struct Track {
        std::string name;
        BlockedTrack blocks;
    };

    static std::uint64_t SampleCountOf(const std::string& inspectJson) {
        return json::parse(inspectJson).at(0).at("sampleCount").get<std::uint64_t>();
    }

    Workspace work;
    const fs::path album = work / "Album";
    const fs::path out = work / "out";
    // In natural order, "10" after "02", whatever the bytes say.
    const std::vector<Track> tracks = {
        {"01.dsf", {2, 4096, 4096 + 1000, 2}},
        {"02.dsf", {2, 4096, 4096 + 3000, 2}},
        {"10.dsf", {2, 4096, 2 * 4096 + 500, 3}},
    };
    std::vector<dsftest::Bytes> originals;
};

TEST_F(GaplessTest, AnAlbumIsJoinedAndEachTrackSaysSo) {
    const RunResult result =
        RunCli({"convert", "--gapless", "--json", "--output-dir", out.string(), album.string()});

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const json report = json::parse(result.out);
    ASSERT_EQ(report.size(), tracks.size());
    // 5096 bytes keep one block and hand on 1000; 1000 + 7096 keep one block and hand on
    // 4000; the last track takes 4000 + 8692 bytes, its padding silenced.
    const std::uint64_t expected[] = {4096 * 8, 4096 * 8, (4000 + 8692) * 8};
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(tracks[i].name);
        const fs::path copy = out / (fs::path(tracks[i].name).stem().string() + "_Hushtail.dsf");
        EXPECT_EQ(report[i].at("source"), (album / tracks[i].name).string());
        EXPECT_EQ(report[i].at("output"), copy.string());
        EXPECT_EQ(report[i].at("joined"), true);
        EXPECT_EQ(report[i].at("cause"), nullptr);
        EXPECT_EQ(report[i].at("sampleCount"), expected[i]);
        const RunResult inspected = RunCli({"inspect", "--json", copy.string()});
        EXPECT_EQ(SampleCountOf(inspected.out), expected[i]);
        EXPECT_EQ(json::parse(inspected.out).at(0).at("padding"),
                  i + 1 < tracks.size() ? "none" : "silent");
    }
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(dsftest::ReadFile(album / tracks[i].name), originals[i]);
    }
}

TEST_F(GaplessTest, PeopleAreToldOfEachTrackAndOfTheAlbum) {
    const RunResult result =
        RunCli({"convert", "--gapless", "--output-dir", out.string(), album.string()});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, Told(album / "01.dsf", "joined") + Told(album / "02.dsf", "joined") +
                              Told(album / "10.dsf", "joined") + album.string() +
                              ": joined, 3 tracks\n3 joined\n");
    EXPECT_EQ(result.out, (out / "01_Hushtail.dsf").string() + "\n" +
                              (out / "02_Hushtail.dsf").string() + "\n" +
                              (out / "10_Hushtail.dsf").string() + "\n");
}

// A joined album whose copies cannot be written is not said to be joined: each track tells
// its failure, and the album's line how many of its tracks were written.
TEST_F(GaplessTest, AnAlbumWhoseCopiesCannotBeWrittenSaysHowManyWere) {
    const fs::path blocker = work / "not a folder";
    WriteBytes(blocker, {1});
    const fs::path unwritable = blocker / "out";

    const RunResult result =
        RunCli({"convert", "--gapless", "--output-dir", unwritable.string(), album.string()});

    EXPECT_EQ(result.exitStatus, 1);
    const std::string failure = unwritable.string() +
                                " could not be written: the output folder cannot be created: "
                                "Not a directory\n";
    EXPECT_EQ(result.err, failure + failure + failure + album.string() +
                              ": joined, but only 0 of its 3 tracks were written\n3 failed\n");
    EXPECT_EQ(result.out, "");
}

// Named alone, two tracks of the three would hand a fragment to a track that is not in the
// run: they get the padding-only copy, and say why they were not joined.
TEST_F(GaplessTest, AnIncompleteAlbumIsCopiedInThePaddingOnlyMode) {
    const RunResult result = RunCli({"convert", "--gapless", "--json", "--output-dir", out.string(),
                                     (album / "01.dsf").string(), (album / "02.dsf").string()});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(
        result.err,
        album.string() + ": not joined: not every DSF file of the folder is in the run (10.dsf)\n");
    const json report = json::parse(result.out);
    ASSERT_EQ(report.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(tracks[i].name);
        EXPECT_EQ(report[i].at("joined"), false);
        EXPECT_EQ(report[i].at("cause"), "incomplete");
        EXPECT_EQ(report[i].at("mode"), "padding-only");
        EXPECT_EQ(report[i].at("sampleCount"), tracks[i].blocks.audioBytes * 8);
        const fs::path copy = out / (fs::path(tracks[i].name).stem().string() + "_Hushtail.dsf");
        EXPECT_EQ(dsftest::ReadFile(copy), PaddingSilenced(originals[i], tracks[i].blocks));
    }
}

// In Japanese the album's line and its reason are in Japanese, the paths as they are.
TEST_F(GaplessTest, TheAlbumsLineIsInTheUsersLanguage) {
    const locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", nullptr);
    if (japanese == nullptr) {
        GTEST_SKIP() << "the ja_JP.UTF-8 locale is missing: scripts/install-deps makes it";
    }
    freelocale(japanese);
    const RunResult result =
        RunCli({"convert", "--gapless", "--output-dir", out.string(), (album / "01.dsf").string()},
               InLocale("ja_JP.UTF-8"));
    EXPECT_NE(result.err.find(album.string() +
                              ": 結合しませんでした: "
                              "フォルダのDSFファイルの一部しか実行に含まれていません。 (02.dsf)\n"),
              std::string::npos)
        << result.err;
}

TEST(GaplessUsageTest, TheFilesThemselvesAreNotJoinedYet) {
    const RunResult result = RunCli({"convert", "--gapless", "--in-place", "a.dsf"});

    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace clitest
