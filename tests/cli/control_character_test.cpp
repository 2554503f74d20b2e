// dsf-hushtail-cli with file names that hold control characters: every line written for a
// person shows them escaped, as ls -b does, so that a name can neither steer the terminal nor
// split a line; the JSON reports keep the names as they are.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

using nlohmann::json;

// A name that would turn the terminal's text red, and one that would split a line; each
// beside the way the lines show it.
const std::string kColourName = "\x1b[31mred";
const std::string kColourShown = "\\033[31mred";
const std::string kSplitName = "two\nlines";
const std::string kSplitShown = "two\\nlines";

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class ControlCharacterTest : public testing::Test {
  protected:
    Workspace work;
    const fs::path colour = work / (kColourName + ".dsf");
    const fs::path split = work / (kSplitName + ".dsf");
    const dsftest::Bytes colourBytes = WriteTrack(colour, 9000, 10);
    const dsftest::Bytes splitBytes = WriteTrack(split, 9000, 0);
    const fs::path outDir = work / "out";
    // The workspace's own path holds no control characters.
    const fs::path colourShown = work / (kColourShown + ".dsf");
    const fs::path splitShown = work / (kSplitShown + ".dsf");
};

TEST_F(ControlCharacterTest, InspectTableShowsTheNamesEscapedAndAlignedAsShown) {
    const RunResult result = RunCli({"inspect", colour.string(), split.string()});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    // The escaped colour name, 11 columns, is the widest name, and its path the widest path,
    // a column wider than the other; the columns are measured on the escapes, not on the
    // bytes they stand for.
    const std::size_t pathWidth = colourShown.string().size();
    const std::string expected =
        Cell("File name", 9, 11) + Cell("Sampling rate", 13, 13) + Cell("Zero fill", 9, 9) +
        Cell("ID3 tag", 7, 7) + Cell("File path", 9, pathWidth) + Cell("Padding", 7, 7) +
        "Problems\n" + Cell(kColourShown, 11, 11) + Cell("2822400", 7, 13) + Cell("yes", 3, 9) +
        Cell("yes", 3, 7) + Cell(colourShown.string(), pathWidth, pathWidth) +
        Cell("unknown", 7, 7) + kNotWholeBlocks + "\n" + Cell(kSplitShown, 10, 11) +
        Cell("2822400", 7, 13) + Cell("no", 2, 9) + Cell("yes", 3, 7) +
        Cell(splitShown.string(), pathWidth - 1, pathWidth) + Cell("unknown", 7, 7) +
        kNotWholeBlocks + "\n";
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(LineCount(result.out), 3u);
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

TEST_F(ControlCharacterTest, ConvertPrintsEachCopyPathEscaped) {
    const RunResult result =
        RunCli({"convert", "--output-dir", outDir.string(), colour.string(), split.string()});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, Told(colourShown, "converted, 10 bytes changed") +
                              Told(splitShown, "converted, 0 bytes changed") + "2 converted\n");
    EXPECT_EQ(result.out, (outDir / (kColourShown + "_Hushtail.dsf")).string() + "\n" +
                              (outDir / (kSplitShown + "_Hushtail.dsf")).string() + "\n");
    // The copies themselves carry the names as they are.
    EXPECT_EQ(FilesIn(outDir), (std::vector<fs::path>{outDir / (kColourName + "_Hushtail.dsf"),
                                                      outDir / (kSplitName + "_Hushtail.dsf")}));
}

// JSON has escapes of its own, and a program that reads it wants the names that open the
// files.
TEST_F(ControlCharacterTest, JsonReportsKeepTheNamesAsTheyAre) {
    const RunResult inspect = RunCli({"inspect", "--json", colour.string(), split.string()});

    EXPECT_EQ(inspect.exitStatus, 0);
    EXPECT_EQ(json::parse(inspect.out),
              json::array({TrackInfo(colour.string(), kColourName, 9000, true, true),
                           TrackInfo(split.string(), kSplitName, 9000, false, true)}));

    const RunResult convert = RunCli(
        {"convert", "--json", "--output-dir", outDir.string(), colour.string(), split.string()});

    EXPECT_EQ(convert.exitStatus, 0);
    EXPECT_EQ(convert.err, "");
    EXPECT_EQ(
        json::parse(convert.out),
        json::array(
            {Converted(colour.string(), (outDir / (kColourName + "_Hushtail.dsf")).string(), 10),
             Converted(split.string(), (outDir / (kSplitName + "_Hushtail.dsf")).string(), 0)}));
}

struct ErrorLineCase {
    std::string label;
    std::vector<std::string> args;
    int exitStatus;
    std::string err;
    std::size_t lines;  // one for the file's each line, one for the run's summary
};

// Refusals, failures with their reasons, notes, what became of a file and kept copies: each
// stays one line on standard error, with the names in it escaped.
TEST_F(ControlCharacterTest, StandardErrorLinesShowTheNamesEscaped) {
    const fs::path refused = work / "notes\x1b[2J.txt";
    WriteBytes(refused, {'n'});
    const fs::path occupied = work / "occupied";  // a file where the output folder should be
    WriteBytes(occupied, {'f'});
    const fs::path absent = work / "absent\a/out";  // a folder whose parent is missing too
    const BlockedTrack sixChannels{6, 4096, 5000, 2};
    const fs::path six = work / "six\nchannels.dsf";
    const dsftest::Bytes sixBytes = WriteBytes(six, dsftest::BuildDsf(sixChannels.Fixture()));
    const std::uint64_t sixChanged =
        CountChanged(sixBytes, dsftest::Silenced(sixBytes, sixChannels.SampleBytes()));
    const fs::path keptDir = work / "kept";
    WriteBytes(keptDir / (kColourName + "_Hushtail.dsf"), {'o', 'l', 'd'});
    const fs::path keptCopy = keptDir / (kColourShown + "_Hushtail.dsf");

    const ErrorLineCase cases[] = {
        {"refused",
         {"inspect", refused.string()},
         1,
         Line(NotDsf(work / "notes\\033[2J.txt"), kWrongExtension),
         1},
        {"failed",
         {"convert", "--output-dir", occupied.string(), colour.string()},
         1,
         Line(CannotWrite(occupied / (kColourShown + "_Hushtail.dsf")), "Not a directory") +
             "1 failed\n",
         2},
        {"failed, naming the folder that cannot be made",
         {"convert", "--output-dir", absent.string(), split.string()},
         1,
         Line(CannotWrite(work / "absent\\a/out"),
              "the output folder cannot be created: " + kNoSuchFile) +
             "1 failed\n",
         2},
        {"window misses channels",
         {"convert", "--output-dir", outDir.string(), six.string()},
         0,
         UncoveredNote(work / "six\\nchannels.dsf", 4, 6) +
             Told(work / "six\\nchannels.dsf",
                  "converted, " + std::to_string(sixChanged) + " bytes changed") +
             "1 converted\n",
         3},
        {"copy kept",
         {"convert", "--output-dir", keptDir.string(), colour.string()},
         1,
         KeptUnasked(keptCopy) + "\n1 kept\n",
         2},
        {"copy kept by --no",
         {"convert", "--no", "--output-dir", keptDir.string(), colour.string()},
         1,
         Told(keptCopy, "exists and was kept") + "1 kept\n",
         2},
    };
    for (const ErrorLineCase& c : cases) {
        SCOPED_TRACE(c.label);

        const RunResult result = RunCli(c.args);

        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(LineCount(result.err), c.lines) << result.err;
        EXPECT_EQ(result.err.find_first_of("\x1b\a"), std::string::npos) << result.err;
    }
}

// The parser quotes the argument it could not take.
TEST_F(ControlCharacterTest, UsageErrorShowsTheArgumentEscaped) {
    const RunResult result = RunCli({"inspect", "--frob\x1b[2J", colour.string()});

    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("--frob\\033[2J"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
}

}  // namespace
}  // namespace clitest
