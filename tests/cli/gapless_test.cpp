// convert --gapless: the tracks of each folder joined at their blocks in the copies, and an
// album that may not be joined copied in the padding-only mode, each track saying why.
#include <gtest/gtest.h>
#include <locale.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <iterator>
#include <map>
#include <string>
#include <thread>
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
    std::string told;
    for (const Track& track : tracks) {
        const fs::path copy = out / (fs::path(track.name).stem().string() + "_Hushtail.dsf");
        const dsftest::Bytes source = dsftest::ReadFile(album / track.name);
        const dsftest::Bytes joined = dsftest::ReadFile(copy);
        const std::uint64_t changed = CountChanged(source, joined) +
                                      std::max(source.size(), joined.size()) -
                                      std::min(source.size(), joined.size());
        told += Told(album / track.name, "joined, " + std::to_string(changed) + " bytes changed");
    }
    EXPECT_EQ(result.err, told + album.string() + ": joined, 3 tracks\n3 joined\n");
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

// A first track whose audio ends in 30 bytes of 0x00 in each channel, which its writer counted
// as samples: joined into copies or in place, it says so as its padding-only copy does, in the
// JSON and in its line, though the run lies in the fragment that moves to the next track.
TEST_F(GaplessTest, AZeroRunInsideTheSampleCountIsCountedAsThePaddingOnlyCopyCountsIt) {
    constexpr std::size_t kRun = 30;
    const BlockedTrack& first = tracks[0].blocks;
    dsftest::Bytes withRun = originals[0];
    for (std::uint32_t channel = 0; channel < first.channels; ++channel) {
        const std::size_t end = first.PaddingBegin(channel);
        std::fill(withRun.begin() + static_cast<std::ptrdiff_t>(end - kRun),
                  withRun.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
        withRun[end - kRun - 1] = 0x5a;
    }
    const std::string inside = std::to_string(2 * kRun);
    WriteBytes(work / "single/01.dsf", withRun);
    const RunResult single =
        RunCli({"convert", "--padding-only", "--json", "--output-dir", (work / "single").string(),
                (work / "single/01.dsf").string()});
    ASSERT_EQ(single.exitStatus, 0) << single.err;
    ASSERT_EQ(json::parse(single.out).at(0).at("changedInsideSamples"), 2 * kRun);
    const std::string told = ", " + inside +
                             " of them inside the sample count (a run of 0x00 its writer counted "
                             "as samples)\n";
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "copies");
        for (const bool asJson : {false, true}) {
            WriteBytes(album / "01.dsf", withRun);
            for (std::size_t i = 1; i < tracks.size(); ++i) {
                WriteBytes(album / tracks[i].name, originals[i]);
            }
            std::vector<std::string> args = {"convert", "--gapless", "--yes"};
            if (inPlace) {
                args = {"convert", "--gapless", "--in-place"};
            } else {
                args.insert(args.end(), {"--output-dir", out.string()});
            }
            if (asJson) {
                args.push_back("--json");
            }
            args.push_back(album.string());

            const RunResult result = RunCli(args);

            ASSERT_EQ(result.exitStatus, 0) << result.err;
            if (asJson) {
                const json report = json::parse(result.out);
                EXPECT_EQ(report.at(0).at("changedInsideSamples"), 2 * kRun);
                EXPECT_EQ(report.at(1).at("changedInsideSamples"), 0);
                continue;
            }
            const std::string start = (album / "01.dsf").string() + ": joined, ";
            const std::size_t line = result.err.find(start);
            ASSERT_NE(line, std::string::npos) << result.err;
            const std::size_t end = result.err.find('\n', line);
            EXPECT_TRUE(result.err.substr(line, end + 1 - line).ends_with(told)) << result.err;
            // The next track, into which the run moved, has none of its own.
            EXPECT_EQ(result.err.find(" of them inside", end), std::string::npos) << result.err;
        }
    }
}

// Joined in place, the tracks become what the joined copies are; joined again, they stay.
TEST_F(GaplessTest, TheFilesThemselvesAreJoinedAndASecondJoinChangesNothing) {
    ASSERT_EQ(
        RunCli({"convert", "--gapless", "--output-dir", out.string(), album.string()}).exitStatus,
        0);

    const RunResult joined =
        RunCli({"convert", "--gapless", "--in-place", "--json", album.string()});

    ASSERT_EQ(joined.exitStatus, 0) << joined.err;
    const json report = json::parse(joined.out);
    ASSERT_EQ(report.size(), tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(tracks[i].name);
        const fs::path copy = out / (fs::path(tracks[i].name).stem().string() + "_Hushtail.dsf");
        const dsftest::Bytes track = dsftest::ReadFile(album / tracks[i].name);
        EXPECT_TRUE(track == dsftest::ReadFile(copy));
        EXPECT_EQ(report[i].at("joined"), true);
        EXPECT_EQ(report[i].at("inPlace"), true);
        EXPECT_EQ(report[i].at("output"), (album / tracks[i].name).string());
        // What differs at the same offsets, and what the track gained or lost at its end.
        const std::uint64_t resized = track.size() > originals[i].size()
                                          ? track.size() - originals[i].size()
                                          : originals[i].size() - track.size();
        EXPECT_EQ(report[i].at("changedBytes"), CountChanged(originals[i], track) + resized);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(album), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(tracks.size()));

    const RunResult again = RunCli({"convert", "--gapless", "--in-place", album.string()});

    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(again.err, Told(album / "01.dsf", "already silent") +
                             Told(album / "02.dsf", "already silent") +
                             Told(album / "10.dsf", "already silent") + album.string() +
                             ": joined, 3 tracks\n3 already silent\n");
}

// A join in place that cannot write its tracks changes none: the track it stopped at says
// why, the others that they were left as they were, and no file of its own stays behind.
TEST_F(GaplessTest, AJoinInPlaceThatCannotWriteChangesNoTrack) {
    const RunResult result =
        RunCli({"convert", "--gapless", "--in-place", album.string()}, WithFileSizeLimit(10000));

    EXPECT_EQ(result.exitStatus, 1);
    // The last track is the only one past the limit.
    const std::string last = (album / "10.dsf").string();
    const std::string left =
        " was left as it was: the join of its album stopped at 10.dsf: "
        "File too large\n";
    EXPECT_EQ(result.err, album.string() + ": not joined: " + last +
                              " could not be written: File too large\n" +
                              (album / "01.dsf").string() + left + (album / "02.dsf").string() +
                              left + last + " could not be written: File too large\n3 failed\n");
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(dsftest::ReadFile(album / tracks[i].name), originals[i]) << tracks[i].name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(album), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(tracks.size()));

    const RunResult json = RunCli({"convert", "--gapless", "--in-place", "--json", album.string()},
                                  WithFileSizeLimit(10000));
    const nlohmann::json report = nlohmann::json::parse(json.out);
    ASSERT_EQ(report.size(), tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(report[i].at("joined"), false);
        EXPECT_EQ(report[i].at("cause"), "system-error");
        // The count the file still has.
        EXPECT_EQ(report[i].at("sampleCount"), tracks[i].blocks.audioBytes * 8);
    }
}

// A track whose replacement the system refuses (here a folder stands where its original is to
// be kept; on Windows, a player holds it open): every track is put back, none is reported
// joined, and the run fails naming the track.
TEST_F(GaplessTest, AJoinInPlaceWhoseReplacementFailsPutsEveryTrackBack) {
    fs::create_directories(album / ".hushtail-kept-1.tmp" / "in the way");

    const RunResult json = RunCli({"convert", "--gapless", "--in-place", "--json", album.string()});

    EXPECT_NE(json.exitStatus, 0);
    const nlohmann::json report = nlohmann::json::parse(json.out);
    ASSERT_EQ(report.size(), tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(report[i].at("joined"), false);
        EXPECT_EQ(report[i].at("sampleCount"), tracks[i].blocks.audioBytes * 8);
        EXPECT_TRUE(dsftest::ReadFile(album / tracks[i].name) == originals[i]) << tracks[i].name;
    }
    EXPECT_NE(json.err.find("stopped at 02.dsf"), std::string::npos) << json.err;
}

// The shell's order (01, 10, 02 for names it sorts as text) is not the album's.
TEST_F(GaplessTest, TracksNamedInTheShellsOrderAreJoinedInTheAlbumsOrder) {
    ASSERT_EQ(
        RunCli({"convert", "--gapless", "--output-dir", out.string(), album.string()}).exitStatus,
        0);

    const RunResult joined =
        RunCli({"convert", "--gapless", "--in-place", "--json", (album / "01.dsf").string(),
                (album / "10.dsf").string(), (album / "02.dsf").string()});

    ASSERT_EQ(joined.exitStatus, 0) << joined.err;
    for (const nlohmann::json& file : nlohmann::json::parse(joined.out)) {
        const fs::path track = file.at("source").get<std::string>();
        SCOPED_TRACE(track);
        const fs::path copy = out / (track.stem().string() + "_Hushtail.dsf");
        EXPECT_TRUE(dsftest::ReadFile(track) == dsftest::ReadFile(copy));
        EXPECT_EQ(file.at("sampleCount"),
                  SampleCountOf(RunCli({"inspect", "--json", track.string()}).out));
    }
}

// A join killed at any moment, then run again, ends with the bytes of a join never stopped,
// and leaves no file of its own. Each run is killed as soon as the folder shows it has come to
// a given step (a joined track written, the journal in place, an original kept aside), or when
// it has ended; whichever it is, the next run must end the same. The library's own test kills
// the join at every one of its steps.
TEST(GaplessKilledTest, AtAnyStepTheNextJoinEndsWithTheBytesOfOneNeverStopped) {
    Workspace work;
    const auto writeAlbum = [](const fs::path& folder) {
        for (std::uint64_t track = 0; track < 6; ++track) {
            const BlockedTrack blocks{2, 4096, 200 * 4096 + 500 * (track + 1), 201};
            WriteBytes(folder / ("0" + std::to_string(track + 1) + ".dsf"),
                       dsftest::BuildDsf(blocks.Fixture()));
        }
    };
    const auto contents = [](const fs::path& folder) {
        std::map<std::string, dsftest::Bytes> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            files[entry.path().filename().string()] = dsftest::ReadFile(entry.path());
        }
        return files;
    };
    writeAlbum(work / "expected");
    ASSERT_EQ(
        RunCli({"convert", "--gapless", "--in-place", (work / "expected").string()}).exitStatus, 0);
    const std::map<std::string, dsftest::Bytes> expected = contents(work / "expected");

    const std::vector<std::string> steps = {
        ".hushtail-join-0.tmp", ".hushtail-join-3.tmp", ".hushtail-join",
        ".hushtail-kept-0.tmp", ".hushtail-kept-2.tmp", ".hushtail-kept-5.tmp",
    };
    int killed = 0;
    for (const std::string& step : steps) {
        const fs::path folder = work / ("killed at " + step);
        SCOPED_TRACE(folder);
        writeAlbum(folder);
        {
            RunningCli run({"convert", "--gapless", "--in-place", folder.string()});
            while (run.Running() && !fs::exists(folder / step)) {
                std::this_thread::yield();
            }
            run.Signal(SIGKILL);
            killed += run.Wait().exitStatus == 128 + SIGKILL ? 1 : 0;
        }
        const RunResult again = RunCli({"convert", "--gapless", "--in-place", folder.string()});
        EXPECT_EQ(again.exitStatus, 0) << again.err;
        EXPECT_EQ(contents(folder), expected);
    }
    RecordProperty("killedMidway", killed);
}

TEST(GaplessUsageTest, JoinedTracksHaveNoFillToRestore) {
    const RunResult result = RunCli({"convert", "--gapless", "--in-place", "--restore", "a.dsf"});

    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace clitest
