// The tool's own outputs closed, full or gone: no byte of the user's files is lost, every
// file the run changed is still named in a log that can be written, and the failure is said
// and ends the tool with a failure status.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

using Stream = RunOptions::Stream;

// Enough tracks that their paths fill several of the tool's output blocks, so that a failed
// output shows while files are still being repaired.
constexpr int kTracks = 400;

std::vector<fs::path> WriteLibrary(const fs::path& folder) {
    std::vector<fs::path> tracks;
    for (int i = 0; i < kTracks; ++i) {
        tracks.push_back(folder / ("track" + std::to_string(1000 + i) + ".dsf"));
        WriteBytes(tracks.back(), PaddedFile());
    }
    return tracks;
}

// Each track holds either its own bytes or its repair, and nothing else; the repaired ones.
std::set<std::string> RepairedTracks(const std::vector<fs::path>& tracks) {
    const dsftest::Bytes original = PaddedFile();
    const dsftest::Bytes repaired = PaddingSilenced(PaddedFile(), kPaddedTrack);
    std::set<std::string> changed;
    for (const fs::path& track : tracks) {
        const dsftest::Bytes now = dsftest::ReadFile(track);
        EXPECT_TRUE(now == original || now == repaired) << track << " holds other bytes";
        if (now == repaired) {
            changed.insert(track.string());
        }
    }
    return changed;
}

// The tracks a report names as repaired, one line each.
std::set<std::string> NamedAsRepaired(const std::string& report) {
    const std::string padding = std::to_string(2 * kPaddedTrack.PaddingBytes());
    std::set<std::string> named;
    std::size_t at = 0;
    for (std::size_t end = report.find('\n'); end != std::string::npos;
         at = end + 1, end = report.find('\n', at)) {
        const std::string line = report.substr(at, end - at);
        const std::string told = ": repaired, " + padding + " bytes changed";
        if (line.ends_with(told)) {
            named.insert(line.substr(0, line.size() - told.size()));
        }
    }
    return named;
}

// A pipe whose reader has gone away before the tool writes to it: every write fails (EPIPE).
class ReaderlessPipe {
  public:
    ReaderlessPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe");
        }
        close(ends[0]);
        writeEnd_ = ends[1];
    }
    ~ReaderlessPipe() { close(writeEnd_); }
    ReaderlessPipe(const ReaderlessPipe&) = delete;
    ReaderlessPipe& operator=(const ReaderlessPipe&) = delete;
    int WriteEnd() const { return writeEnd_; }

  private:
    int writeEnd_ = -1;
};

struct FailingOutputCase {
    std::string label;
    Stream output;
    Stream error;
    std::string told;  // the last line of standard error, when it can be read
};

void PrintTo(const FailingOutputCase& c, std::ostream* os) {
    *os << c.label;
}

class FailingOutputTest : public testing::TestWithParam<FailingOutputCase> {};

// Standard output failing: the run takes no new file, finishes and reports the ones in hand,
// and says why it failed. A closed output must not become the next file opened, whose bytes
// the report would overwrite.
TEST_P(FailingOutputTest, RepairInPlaceChangesOnlyPaddingAndNamesEveryFileItChanged) {
    const FailingOutputCase& c = GetParam();
    Workspace work;
    const std::vector<fs::path> tracks = WriteLibrary(work / "library");
    const ReaderlessPipe pipe;
    RunOptions options;
    options.output = c.output;
    options.outputDescriptor = pipe.WriteEnd();
    options.error = c.error;

    const RunResult result =
        RunCli({"convert", "--in-place", (work / "library").string()}, options);

    EXPECT_EQ(result.exitStatus, 1);
    const std::set<std::string> changed = RepairedTracks(tracks);
    EXPECT_FALSE(changed.empty());
    if (c.error == Stream::kCaptured) {
        EXPECT_TRUE(result.err.ends_with(c.told)) << result.err.substr(result.err.size() - 200);
        EXPECT_EQ(NamedAsRepaired(result.err), changed);
    } else {
        // Without a log, standard output names the files changed.
        for (const std::string& track : changed) {
            EXPECT_NE(result.out.find(track + "\n"), std::string::npos) << track;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Output, FailingOutputTest,
    testing::Values(FailingOutputCase{"closed_output", Stream::kClosed, Stream::kCaptured,
                                      "dsf-hushtail-cli: standard output: Bad file descriptor\n"},
                    FailingOutputCase{
                        "full_output", Stream::kFull, Stream::kCaptured,
                        "dsf-hushtail-cli: standard output: No space left on device\n"},
                    FailingOutputCase{"reader_gone", Stream::kDescriptor, Stream::kCaptured,
                                      "dsf-hushtail-cli: standard output: Broken pipe\n"},
                    FailingOutputCase{"closed_error", Stream::kCaptured, Stream::kClosed, ""},
                    FailingOutputCase{"full_error", Stream::kCaptured, Stream::kFull, ""}),
    [](const testing::TestParamInfo<FailingOutputCase>& info) { return info.param.label; });

// The files whose bytes a run changed, of those given with their bytes before it.
std::set<std::string> ChangedFiles(const std::vector<fs::path>& files,
                                   const std::vector<dsftest::Bytes>& before) {
    std::set<std::string> changed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (dsftest::ReadFile(files[i]) != before[i]) {
            changed.insert(files[i].string());
        }
    }
    return changed;
}

// The files that lines of standard error name as repaired or joined.
std::set<std::string> NamedAsChanged(const std::string& log, const std::vector<fs::path>& files) {
    std::set<std::string> named;
    for (const fs::path& file : files) {
        for (const std::string what : {": repaired, ", ": joined, "}) {
            if (log.starts_with(file.string() + what) ||
                log.find("\n" + file.string() + what) != std::string::npos) {
                named.insert(file.string());
            }
        }
    }
    return named;
}

// Albums of three tracks whose audio ends inside a block, so that each album is joined and
// every one of its tracks changes.
constexpr int kAlbums = 12;

std::vector<fs::path> WriteAlbums(const fs::path& library) {
    const BlockedTrack tracks[] = {
        {2, 4096, 4096 + 1000, 2}, {2, 4096, 4096 + 3000, 2}, {2, 4096, 2 * 4096 + 500, 3}};
    std::vector<fs::path> files;
    for (int album = 0; album < kAlbums; ++album) {
        for (std::size_t i = 0; i < std::size(tracks); ++i) {
            files.push_back(library / ("Album" + std::to_string(10 + album)) /
                            ("0" + std::to_string(i + 1) + ".dsf"));
            WriteBytes(files.back(), dsftest::BuildDsf(tracks[i].Fixture()));
        }
    }
    return files;
}

struct JsonFailingOutputCase {
    std::string label;
    Stream output;
    std::string told;  // the last line of standard error
};

void PrintTo(const JsonFailingOutputCase& c, std::ostream* os) {
    *os << c.label;
}

class JsonFailingOutputTest : public testing::TestWithParam<JsonFailingOutputCase> {
  protected:
    RunResult Run(std::vector<std::string> args) {
        RunOptions options;
        options.output = GetParam().output;
        options.outputDescriptor = pipe_.WriteEnd();
        return RunCli(args, options);
    }

  private:
    const ReaderlessPipe pipe_;
};

// The JSON report goes out file by file as the text one does: once standard output fails, the
// run takes no new file, and standard error names every file changed, which the report no
// longer can.
TEST_P(JsonFailingOutputTest, ARepairInPlaceNamesEveryFileItChangedOnStandardError) {
    Workspace work;
    const std::vector<fs::path> tracks = WriteLibrary(work / "library");

    const RunResult result = Run({"convert", "--in-place", "--json", (work / "library").string()});

    EXPECT_EQ(result.exitStatus, 1);
    const std::set<std::string> changed = RepairedTracks(tracks);
    EXPECT_FALSE(changed.empty());
    EXPECT_EQ(NamedAsRepaired(result.err), changed);
    EXPECT_TRUE(result.err.ends_with(GetParam().told)) << result.err;
}

// Albums are joined one at a time: the first album's objects cannot be written, so no other
// album is touched, and each of the first one's tracks is named.
TEST_P(JsonFailingOutputTest, AJoinInPlaceStopsAfterTheAlbumInHandAndNamesItsTracks) {
    Workspace work;
    const std::vector<fs::path> tracks = WriteAlbums(work / "library");
    std::vector<dsftest::Bytes> before;
    for (const fs::path& track : tracks) {
        before.push_back(dsftest::ReadFile(track));
    }

    const RunResult result =
        Run({"convert", "--gapless", "--in-place", "--json", (work / "library").string()});

    EXPECT_EQ(result.exitStatus, 1);
    const std::set<std::string> changed = ChangedFiles(tracks, before);
    EXPECT_EQ(changed,
              (std::set<std::string>{tracks[0].string(), tracks[1].string(), tracks[2].string()}));
    EXPECT_EQ(NamedAsChanged(result.err, tracks), changed);
    EXPECT_TRUE(result.err.ends_with(GetParam().told)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Output, JsonFailingOutputTest,
    testing::Values(
        JsonFailingOutputCase{"closed_output", Stream::kClosed,
                              "dsf-hushtail-cli: standard output: Bad file descriptor\n"},
        JsonFailingOutputCase{"full_output", Stream::kFull,
                              "dsf-hushtail-cli: standard output: No space left on device\n"},
        JsonFailingOutputCase{"reader_gone", Stream::kDescriptor,
                              "dsf-hushtail-cli: standard output: Broken pipe\n"}),
    [](const testing::TestParamInfo<JsonFailingOutputCase>& info) { return info.param.label; });

// With standard output on the null device, a closed standard error is still closed: its
// lines are lost, not sent to the null device after the output's, and the run says so by
// its status. How many files the run had in hand when its log failed depends on the
// machine's load, so only their bytes are asked for.
TEST(FailingOutputTest, AClosedLogIsNotTakenForTheNullDeviceOfTheOutput) {
    Workspace work;
    const std::vector<fs::path> tracks = WriteLibrary(work / "library");
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    RunOptions options;
    options.output = Stream::kDescriptor;
    options.outputDescriptor = null;
    options.error = Stream::kClosed;

    const RunResult result =
        RunCli({"convert", "--in-place", (work / "library").string()}, options);
    close(null);

    EXPECT_EQ(result.exitStatus, 1);
    RepairedTracks(tracks);
}

// A report that could not be written is a failed run, whatever its form.
TEST(FailingOutputTest, InspectSaysItsOutputFailed) {
    Workspace work;
    WriteLibrary(work / "library");
    const std::string folder = (work / "library").string();
    RunOptions full;
    full.output = Stream::kFull;
    const std::vector<std::vector<std::string>> commands = {
        {"inspect", folder},
        {"inspect", "--json", folder},
        {"convert", "--in-place", "--json", folder},
        {"--help"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command.front() + (command.size() > 1 ? " " + command[1] : ""));
        const RunResult result = RunCli(command, full);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(
            result.err.ends_with("dsf-hushtail-cli: standard output: No space left on device\n"))
            << result.err;
    }
}

}  // namespace
}  // namespace clitest
