// convert --in-place end to end: a library tree repaired where it stands, byte for byte,
// with no copy and no other file made; repaired and inconsistent files left untouched; and
// a run killed in the middle, after which every file still holds its audio unchanged.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

using nlohmann::json;

// Every file below folder, sorted.
std::vector<fs::path> TreeOf(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct LibraryTrack {
    fs::path path;
    BlockedTrack track;
    dsftest::Bytes original;
};

class InPlaceTest : public testing::Test {
  protected:
    // An album tree: mono, stereo and six channels, one track whose audio fills its last
    // blocks (nothing to repair), in nested discs.
    InPlaceTest() {
        Add("Album/Disc 1/01.dsf", {2, 4096, 5000, 2});
        Add("Album/Disc 1/02.dsf", {1, 4096, 4095, 1});
        Add("Album/Disc 2/01.dsf", {6, 4096, 4097, 2});
        Add("Album/Disc 2/02.dsf", {2, 4096, 8192, 2});
    }

    void Add(const std::string& relative, const BlockedTrack& track) {
        const fs::path path = work / relative;
        tracks.push_back({path, track, WriteBytes(path, dsftest::BuildDsf(track.Fixture()))});
    }

    RunResult RepairLibrary(std::vector<std::string> flags = {}) {
        std::vector<std::string> args = {"convert", "--in-place", "--json"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back((work / "Album").string());
        return RunCli(args);
    }

    Workspace work;
    std::vector<LibraryTrack> tracks;
};

TEST_F(InPlaceTest, RepairsEveryFileOfATreeWhereItStands) {
    const std::vector<fs::path> before = TreeOf(work / "Album");

    const RunResult result = RepairLibrary();

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    json expected = json::array();
    for (const LibraryTrack& t : tracks) {
        const dsftest::Bytes repaired = PaddingSilenced(t.original, t.track);
        EXPECT_EQ(dsftest::ReadFile(t.path), repaired) << t.path;
        expected.push_back(Converted(t.path, t.path.string(), CountChanged(t.original, repaired),
                                     "padding-only", true));
    }
    EXPECT_EQ(json::parse(result.out), expected);
    // No copy, no temporary, no output folder.
    EXPECT_EQ(TreeOf(work / "Album"), before);
    EXPECT_EQ(TreeOf(work.root()), before);
}

// A second run finds nothing to change: every file is reported converted with no byte
// changed, and none is written, so their modification times stay.
TEST_F(InPlaceTest, AlreadyRepairedFilesAreNotWrittenAgain) {
    ASSERT_EQ(RepairLibrary().exitStatus, 0);
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const LibraryTrack& t : tracks) {
        fs::last_write_time(t.path, anHourAgo);
    }

    const RunResult again = RepairLibrary();

    EXPECT_EQ(again.exitStatus, 0) << again.err;
    for (const json& outcome : json::parse(again.out)) {
        EXPECT_TRUE(outcome["converted"].get<bool>());
        EXPECT_EQ(outcome["changedBytes"], 0);
    }
    for (const LibraryTrack& t : tracks) {
        EXPECT_EQ(fs::last_write_time(t.path), anHourAgo) << t.path;
    }
}

TEST_F(InPlaceTest, KeepMtimeKeepsTheModificationTimeOfRepairedFiles) {
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const LibraryTrack& t : tracks) {
        fs::last_write_time(t.path, anHourAgo);
    }
    ASSERT_EQ(RepairLibrary({"--keep-mtime"}).exitStatus, 0);
    for (const LibraryTrack& t : tracks) {
        EXPECT_EQ(fs::last_write_time(t.path), anHourAgo) << t.path;
    }
    ASSERT_EQ(RepairLibrary({}).exitStatus, 0);  // nothing left to change
    Add("Album/Disc 3/01.dsf", {2, 4096, 100, 1});
    fs::last_write_time(tracks.back().path, anHourAgo);
    ASSERT_EQ(RepairLibrary().exitStatus, 0);
    EXPECT_GT(fs::last_write_time(tracks.back().path), anHourAgo);
}

// A file whose block fields do not add up is reported and left as it was; the rest of the
// tree is repaired.
TEST_F(InPlaceTest, AFileWhoseLayoutDoesNotAddUpIsLeftAsItWas) {
    const fs::path odd = work / "Album/Disc 1/03.dsf";
    dsftest::DsfFixture fixture = BlockedTrack{2, 4096, 5000, 2}.Fixture();
    fixture.channels = 7;
    const dsftest::Bytes oddBytes = WriteBytes(odd, dsftest::BuildDsf(fixture));

    const RunResult result = RepairLibrary();

    EXPECT_EQ(result.exitStatus, 1);
    const std::string reason = "the channel count is not 1 to 6";
    EXPECT_EQ(result.err, CannotRead(odd) + ": " + reason + "\n");
    const std::map<std::string, json> bySource = ObjectsBy(json::parse(result.out), "source");
    EXPECT_EQ(bySource.at(odd.string()),
              NotConverted(odd, CannotRead(odd), reason, "padding-only", true));
    EXPECT_EQ(dsftest::ReadFile(odd), oddBytes);
    EXPECT_EQ(dsftest::ReadFile(tracks[0].path),
              PaddingSilenced(tracks[0].original, tracks[0].track));
}

TEST(InPlaceUsageTest, InPlaceTakesNoOutputFolderAndKeepMtimeNeedsInPlace) {
    Workspace work;
    const fs::path source = work / "a.dsf";
    const dsftest::Bytes original = WriteTrack(source, 9000, 10);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", "--in-place", "--output-dir", work.root().string(),
                                   source.string()},
          std::vector<std::string>{"convert", "--keep-mtime", source.string()}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = RunCli(args);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(dsftest::ReadFile(source), original);
    }
}

// Killed at any moment, a repair in place leaves every file playing as before: only padding
// bytes can have changed, each of them to 0x69 or not at all.
TEST(InPlaceKilledRunTest, EveryFileKeepsItsAudioWhereverTheRunStops) {
    Workspace work;
    const BlockedTrack track{2, 4096, 5000, 2};
    std::vector<std::pair<fs::path, dsftest::Bytes>> files;
    for (int i = 0; i < 400; ++i) {
        const fs::path path = work / ("Library/album" + std::to_string(i / 10) + "/" +
                                      std::to_string(i % 10) + ".dsf");
        files.emplace_back(path, WriteBytes(path, dsftest::BuildDsf(track.Fixture())));
    }
    bool killedMidway = false;
    {
        RunningCli run({"convert", "--in-place", (work / "Library").string()});
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        run.Signal(SIGKILL);
        killedMidway = run.Wait().exitStatus == 128 + SIGKILL;
    }
    RecordProperty("killedMidway", killedMidway ? "yes" : "no, the run ended first");

    int repaired = 0;
    for (const auto& [path, original] : files) {
        const dsftest::Bytes now = dsftest::ReadFile(path);
        ASSERT_EQ(now.size(), original.size()) << path;
        const dsftest::Bytes full = PaddingSilenced(original, track);
        for (std::size_t i = 0; i < now.size(); ++i) {
            ASSERT_TRUE(now[i] == original[i] || now[i] == full[i]) << path << " byte " << i;
        }
        repaired += now == full ? 1 : 0;
    }
    if (!killedMidway) {
        EXPECT_EQ(repaired, 400);
    }
}

}  // namespace
}  // namespace clitest
