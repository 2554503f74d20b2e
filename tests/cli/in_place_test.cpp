// convert --in-place end to end: a library tree repaired where it stands, byte for byte,
// with no copy and no other file made; repaired and inconsistent files left untouched; and
// a run killed in the middle, after which every file still holds its audio unchanged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <system_error>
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
    EXPECT_EQ(bySource.at(odd.string()), NotConverted(odd, JsonCannotRead(odd), reason,
                                                      "padding-only", true, "channel-count"));
    EXPECT_EQ(dsftest::ReadFile(odd), oddBytes);
    EXPECT_EQ(dsftest::ReadFile(tracks[0].path),
              PaddingSilenced(tracks[0].original, tracks[0].track));
}

// Another repair holds the file, as a second run of the tool over the same folder does: the run
// waits, and repairs the file once it is let go. Held past the wait, the file is reported in
// use after that one wait, and left as it was.
TEST(InPlaceLockTest, ARunWaitsForAnotherRepairOfTheFileForABoundedTime) {
    using namespace std::chrono_literals;
    Workspace work;
    const fs::path file = work / "t.dsf";
    const BlockedTrack track{2, 4096, 5000, 2};
    const dsftest::Bytes original = WriteBytes(file, dsftest::BuildDsf(track.Fixture()));
    const int held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const auto start = std::chrono::steady_clock::now();
    const RunResult busy = RunCli({"convert", "--in-place", "--json", file.string()});
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(busy.exitStatus, 1);
    EXPECT_EQ(busy.err, CannotWrite(file) + ": Device or resource busy\n");
    EXPECT_GE(waited, 5s);
    EXPECT_LT(waited, 9s);
    EXPECT_EQ(dsftest::ReadFile(file), original);

    std::thread letGo([held] {
        std::this_thread::sleep_for(500ms);
        ::close(held);
    });
    const RunResult repaired = RunCli({"convert", "--in-place", file.string()});
    letGo.join();

    EXPECT_EQ(repaired.exitStatus, 0) << repaired.err;
    EXPECT_EQ(dsftest::ReadFile(file), PaddingSilenced(original, track));
}

// Repairs run several at a time; the report still follows the files in order, a large
// six-channel track (slow to repair) and refused files among small ones included.
TEST_F(InPlaceTest, TheReportFollowsTheFilesInOrderWhateverEachCosts) {
    std::vector<fs::path> order;
    for (int i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Many/%02d.dsf", i);
        const fs::path path = work / name;
        dsftest::DsfFixture fixture =
            BlockedTrack{i % 7 == 0 ? 6u : 1u, 4096, 1000, i % 7 == 0 ? 64u : 1u}.Fixture();
        if (i % 5 == 3) {
            fixture.channels = 7;  // refused
        }
        WriteBytes(path, dsftest::BuildDsf(fixture));
        order.push_back(path);
    }

    const RunResult result = RunCli({"convert", "--in-place", "--json", (work / "Many").string()});

    EXPECT_EQ(result.exitStatus, 1);
    const json report = json::parse(result.out);
    ASSERT_EQ(report.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(report[i]["source"], order[i].string()) << i;
        EXPECT_EQ(report[i]["converted"], i % 5 != 3) << i;
    }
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

// A run of 0x00 at the end of the audio is padding its writer counted as samples: it is
// silenced, and the report says how many of the bytes changed lie inside the sample count.
TEST(WriterFaultTest, AZeroRunIsRepairedAndCountedInsideTheSampleCount) {
    Workspace work;
    const fs::path file = work / "zero-run.dsf";
    const dsftest::Bytes original = WriteBytes(file, ZeroRunFile());

    const RunResult result = RunCli({"convert", "--in-place", "--json", file.string()});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    json expected = Converted(file, file.string(), 2 * kZeroRun, "padding-only", true);
    expected["changedInsideSamples"] = 2 * kZeroRun;
    EXPECT_EQ(json::parse(result.out), json::array({expected}));
    EXPECT_EQ(dsftest::ReadFile(file), ZeroRunsSilenced(original));
}

struct HeaderCase {
    std::string label;
    std::vector<std::string> flags;  // before the source
    bool inPlace;
    json headerFixes;
};

// The header fields a writer got wrong are set right only when asked, in place and in a
// padding-only copy alike; the padding is silenced either way.
TEST(WriterFaultTest, FixHeaderSetsTheWrongFieldsRightAndOnlyThen) {
    const HeaderCase cases[] = {
        {"in place", {"--in-place"}, true, json::array()},
        {"in place, fixed", {"--in-place", "--fix-header"}, true, {"file-size", "data-size"}},
        {"copy", {"--padding-only"}, false, json::array()},
        {"copy, fixed", {"--padding-only", "--fix-header"}, false, {"file-size", "data-size"}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.label);
        Workspace work;
        const fs::path source = work / "album/t.dsf";
        const dsftest::Bytes original =
            WriteBytes(source, WithWrongTotalSize(DataSizeWithoutHeader()));
        const fs::path output = c.inPlace ? source : work / "out/t_Hushtail.dsf";
        std::vector<std::string> args = {"convert", "--json"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        if (!c.inPlace) {
            args.insert(args.end(), {"--output-dir", (work / "out").string()});
        }
        args.push_back(source.string());

        const RunResult result = RunCli(args);

        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const json report = json::parse(result.out);
        ASSERT_EQ(report.size(), 1u);
        EXPECT_EQ(report[0].at("headerFixes"), c.headerFixes);
        EXPECT_EQ(report[0].at("changedBytes"), 2 * kPaddedTrack.PaddingBytes());
        const dsftest::Bytes silenced = PaddingSilenced(original, kPaddedTrack);
        const dsftest::Bytes written = dsftest::ReadFile(output);
        EXPECT_EQ(written, c.headerFixes.empty() ? silenced : WithSoundHeader(silenced));
        if (!c.headerFixes.empty()) {
            EXPECT_EQ(GetUint64(written, kTotalSizeAt), written.size());
            EXPECT_EQ(GetUint64(written, kDataSizeAt), 12 + kPaddedTrack.SampleBytes());
        }
        if (!c.inPlace) {
            EXPECT_EQ(dsftest::ReadFile(source), original);
        }
    }
}

struct RestoreCase {
    std::string label;
    dsftest::Bytes original;
    dsftest::Bytes restored;  // what the restore must leave
    bool paddingWasSilent;    // a repaired padding is; a file without padding is not
};

// The way back from a repair, for files that are to be packed losslessly: the padding holds
// the format's 0x00 fill again, while a zero run, inside the sample count, stays silenced,
// since a 0x69 there may be audio.
TEST(RestoreTest, RestorePutsThePaddingBackAndLeavesTheSamplesAlone) {
    const RestoreCase cases[] = {
        {"clean file", PaddedFile(), PaddedFile(), true},
        {"zero run", ZeroRunFile(), ZeroRunsSilenced(ZeroRunFile()), false},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.label);
        Workspace work;
        const fs::path file = work / "t.dsf";
        WriteBytes(file, c.original);
        ASSERT_EQ(RunCli({"convert", "--in-place", file.string()}).exitStatus, 0);
        const dsftest::Bytes repaired = dsftest::ReadFile(file);
        ASSERT_NE(repaired, c.original);

        const RunResult result =
            RunCli({"convert", "--in-place", "--restore", "--json", file.string()});

        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(dsftest::ReadFile(file), c.restored);
        json expected =
            Converted(file, file.string(), CountChanged(repaired, c.restored), "restore", true);
        expected["paddingWasSilent"] = c.paddingWasSilent;
        EXPECT_EQ(json::parse(result.out), json::array({expected}));
    }
}

// The restore writes 0x00 over silence too, which brings the click back: the files whose
// padding held no 0x00 before are told and counted apart, here one whose writer filled its
// padding with 0x69, beside one with silence in one channel only and one with the zero fill.
TEST(RestoreTest, FilesWhosePaddingWasSilentAreCountedApart) {
    const dsftest::Bytes firstChannelSilenced = [] {
        dsftest::Bytes file = PaddedFile();
        std::fill(file.begin() + static_cast<std::ptrdiff_t>(kPaddedTrack.PaddingBegin(0)),
                  file.begin() + static_cast<std::ptrdiff_t>(kPaddedTrack.PaddingEnd(0)),
                  std::uint8_t{0x69});
        return file;
    }();
    const std::uint64_t padding = kPaddedTrack.PaddingBytes();
    const struct {
        const char* name;
        dsftest::Bytes bytes;
        std::uint64_t changed;
        bool paddingWasSilent;
    } files[] = {
        {"a-silent.dsf", PaddingSilenced(PaddedFile(), kPaddedTrack), 2 * padding, true},
        {"b-one-channel.dsf", firstChannelSilenced, padding, false},
        {"c-zero-fill.dsf", PaddedFile(), 0, false},
    };
    for (const bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "json" : "text");
        Workspace work;
        std::vector<std::string> args = {"convert", "--in-place", "--restore"};
        if (asJson) {
            args.push_back("--json");
        }
        for (const auto& f : files) {
            WriteBytes(work / f.name, f.bytes);
            args.push_back((work / f.name).string());
        }

        const RunResult result = RunCli(args);

        EXPECT_EQ(result.exitStatus, 0) << result.err;
        for (const auto& f : files) {
            EXPECT_EQ(dsftest::ReadFile(work / f.name), PaddedFile()) << f.name;
        }
        if (!asJson) {
            EXPECT_EQ(result.err,
                      Told(work / files[0].name,
                           "restored, " + std::to_string(2 * padding) +
                               " bytes set back to 0x00, its padding was silent before") +
                          Told(work / files[1].name,
                               "restored, " + std::to_string(padding) + " bytes set back to 0x00") +
                          Told(work / files[2].name, "nothing to change") +
                          "2 restored, 1 had silent padding before, 1 with nothing to change\n");
            continue;
        }
        json expected = json::array();
        for (const auto& f : files) {
            const fs::path path = work / f.name;
            json object = Converted(path, path.string(), f.changed, "restore", true);
            object["paddingWasSilent"] = f.paddingWasSilent;
            expected.push_back(object);
        }
        EXPECT_EQ(json::parse(result.out), expected);
    }
}

// A pipe of the least capacity the system allows, both ends closed at the end of the scope.
class SmallPipe {
  public:
    SmallPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe2");
        }
        read_ = ends[0];
        write_ = ends[1];
        fcntl(write_, F_SETPIPE_SZ, 4096);
        fcntl(read_, F_SETFL, O_NONBLOCK);
    }
    ~SmallPipe() {
        close(read_);
        CloseWriteEnd();
    }
    SmallPipe(const SmallPipe&) = delete;
    SmallPipe& operator=(const SmallPipe&) = delete;

    int WriteEnd() const { return write_; }
    void CloseWriteEnd() {
        if (write_ >= 0) {
            close(write_);
            write_ = -1;
        }
    }
    // How many bytes wait to be read.
    int Waiting() const {
        int count = 0;
        return ioctl(read_, FIONREAD, &count) == 0 ? count : 0;
    }

  private:
    int read_ = -1;
    int write_ = -1;
};

// Standard output, a file, holds the paths of the files repaired so far in its buffer;
// standard error, a pipe nobody reads, fills up and holds the run at a line. Ended by a
// signal there, the tool has handed over every path it reported, whole lines only, although
// its last flush of standard error can never finish; and it ends by the signal, as its
// parent expects, instead of waiting on the pipe.
TEST(InPlaceInterruptedRunTest, ReportedPathsAreHandedOverAndTheRunEnds) {
    Workspace work;
    const BlockedTrack track{2, 4096, 5000, 2};
    // Path lines of an odd length, so that output cut into blocks of 4096 bytes never ends
    // at the end of a line.
    const std::string folder = (work / "Library").string() + "/";
    const std::string suffix = folder.size() % 2 == 0 ? "x.dsf" : ".dsf";
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        const std::string number = std::to_string(1000 + i).substr(1);
        paths.push_back(folder + number + suffix);
        WriteBytes(paths.back(), dsftest::BuildDsf(track.Fixture()));
    }
    ASSERT_EQ((paths.front().size() + 1) % 2, 1u);
    SmallPipe errors;
    RunOptions options;
    options.errorDescriptor = errors.WriteEnd();
    RunningCli run({"convert", "--in-place", (work / "Library").string()}, options);
    errors.CloseWriteEnd();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run.Running() && errors.Waiting() < 4096 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(errors.Waiting(), 4096) << "the run did not fill the pipe";

    run.Signal(SIGTERM);
    const RunResult result = run.Wait();

    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    ASSERT_FALSE(result.out.empty());
    std::string expected;
    for (const std::string& path : paths) {
        if (expected.size() >= result.out.size()) {
            break;
        }
        expected += path + "\n";
    }
    EXPECT_EQ(result.out, expected);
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
