// What convert tells people outside --json: a line on standard error for each file, saying
// what became of it, and the run's summary as the last line; standard output keeps one
// output path a line, for scripts.
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

const std::string kInsideSamples =
    " of them inside the sample count (a run of 0x00 its writer counted as samples)";

struct ReportCase {
    std::string label;
    std::vector<std::string> args;
    int exitStatus;
    std::string err;
    std::string out;
};

// Runs the case's command; its exit status and both outputs are the ones expected.
void ExpectReport(const ReportCase& c) {
    SCOPED_TRACE(c.label);

    const RunResult result = RunCli(c.args);

    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, c.out);
}

std::string Lines(const std::vector<fs::path>& paths) {
    std::string lines;
    for (const fs::path& path : paths) {
        lines += path.string() + "\n";
    }
    return lines;
}

// The runs follow one another over the same files: copies of them first, then their repair
// in place, then its undoing.
TEST(ReportTest, EachFileIsToldAndTheRunSummedUp) {
    Workspace work;
    const fs::path clean = work / "album/clean.dsf";
    WriteBytes(clean, PaddedFile());
    const fs::path silent = work / "album/silent.dsf";
    WriteBytes(silent, PaddingSilenced(PaddedFile(), kPaddedTrack));
    const fs::path zeroRun = work / "album/zero-run.dsf";
    WriteBytes(zeroRun, ZeroRunFile());
    const fs::path dataSize = work / "album/data-size.dsf";
    WriteBytes(dataSize, DataSizeWithoutHeader());
    const fs::path notes = work / "album/notes.txt";
    WriteBytes(notes, {'n'});
    const fs::path odd = work / "album/odd.dsf";
    dsftest::DsfFixture sevenChannels = kPaddedTrack.Fixture();
    sevenChannels.channels = 7;
    WriteBytes(odd, dsftest::BuildDsf(sevenChannels));
    const fs::path outDir = work / "out";
    const fs::path keptCopy = outDir / "clean_Hushtail.dsf";
    WriteBytes(keptCopy, {'o', 'l', 'd'});
    const fs::path empty = work / "empty";
    fs::create_directories(empty);

    const std::vector<std::string> all = {clean.string(),    silent.string(), zeroRun.string(),
                                          dataSize.string(), notes.string(),  odd.string()};
    const auto with = [](std::vector<std::string> args, const std::vector<std::string>& paths) {
        args.insert(args.end(), paths.begin(), paths.end());
        return args;
    };
    const std::string padding = std::to_string(2 * kPaddedTrack.PaddingBytes());
    const std::string run = std::to_string(2 * kZeroRun);
    // Copies are made once every file is inspected, so their refusals are told first; a
    // repair in place inspects each file as it repairs it, and tells a refusal in its turn.
    const std::string refused = Line(NotDsf(notes), kWrongExtension);
    // A layout that does not add up is refused too, when its turn comes.
    const std::string layout = Line(CannotRead(odd), "the channel count is not 1 to 6");
    const ReportCase cases[] = {
        {"padding-only copies",
         with(
             {"convert", "--padding-only", "--fix-header", "--no", "--output-dir", outDir.string()},
             all),
         1,
         refused + Told(keptCopy, "exists and was kept") + Told(silent, "already silent") +
             Told(zeroRun, "converted, " + run + " bytes changed, " + run + kInsideSamples) +
             Told(dataSize,
                  "converted, " + padding + " bytes changed; header fields fixed: data size") +
             layout + "2 converted, 1 already silent, 1 header fixed, 1 kept, 2 refused\n",
         Lines({outDir / "silent_Hushtail.dsf", outDir / "zero-run_Hushtail.dsf",
                outDir / "data-size_Hushtail.dsf"})},
        {"in place", with({"convert", "--in-place", "--fix-header"}, all), 1,
         Told(clean, "repaired, " + padding + " bytes changed") + Told(silent, "already silent") +
             Told(zeroRun, "repaired, " + run + " bytes changed, " + run + kInsideSamples) +
             Told(dataSize,
                  "repaired, " + padding + " bytes changed; header fields fixed: data size") +
             refused + layout + "3 repaired, 1 already silent, 1 header fixed, 2 refused\n",
         Lines({clean, silent, zeroRun, dataSize})},
        // The zero run lies inside the sample count: it stays silenced. The padding the repair
        // silenced gets its 0x00 back, click and all, and the report says so.
        {"restore",
         {"convert", "--in-place", "--restore", clean.string(), zeroRun.string()},
         0,
         Told(clean,
              "restored, " + padding + " bytes set back to 0x00, its padding was silent before") +
             Told(zeroRun, "nothing to change") +
             "1 restored, 1 had silent padding before, 1 with nothing to change\n",
         Lines({clean, zeroRun})},
        {"no candidates", {"convert", "--in-place", empty.string()}, 0, "no files\n", ""},
    };
    for (const ReportCase& c : cases) {
        ExpectReport(c);
    }
}

// With standard error and output in one file (2>&1), each file's line comes before its
// path and after the lines of the files before it, however the two outputs are buffered.
TEST(ReportTest, OneFileForBothOutputsKeepsTheLinesInOrder) {
    Workspace work;
    const fs::path first = work / "album/1.dsf";
    WriteBytes(first, PaddedFile());
    const fs::path notDsf = work / "album/2.dsf";
    WriteBytes(notDsf, {'n', 'o'});
    const fs::path silent = work / "album/3.dsf";
    WriteBytes(silent, PaddingSilenced(PaddedFile(), kPaddedTrack));
    const std::string padding = std::to_string(2 * kPaddedTrack.PaddingBytes());

    const RunResult result =
        RunCli({"convert", "--in-place", (work / "album").string()}, ErrorToOutput());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, Told(first, "repaired, " + padding + " bytes changed") + Lines({first}) +
                              Line(NotDsf(notDsf), "no DSF fmt and data chunks") +
                              Told(silent, "already silent") + Lines({silent}) +
                              "1 repaired, 1 already silent, 1 refused\n");
}

// English says "1 byte" and "2 bytes", "1 header fixed" and "2 headers fixed".
TEST(ReportTest, CountsOfOneAreSingularAndOthersPlural) {
    Workspace work;
    const fs::path one = work / "album/one.dsf";
    WriteTrack(one, 9000, 1);
    const fs::path first = work / "album/first.dsf";
    WriteBytes(first, DataSizeWithoutHeader());
    const fs::path second = work / "album/second.dsf";
    WriteBytes(second, DataSizeWithoutHeader());
    const fs::path outDir = work / "out";
    const std::string padding = std::to_string(2 * kPaddedTrack.PaddingBytes());
    const ReportCase cases[] = {
        {"one byte",
         {"convert", "--output-dir", outDir.string(), one.string()},
         0,
         Told(one, "converted, 1 byte changed") + "1 converted\n",
         Lines({outDir / "one_Hushtail.dsf"})},
        {"two headers",
         {"convert", "--in-place", "--fix-header", first.string(), second.string()},
         0,
         Told(first, "repaired, " + padding + " bytes changed; header fields fixed: data size") +
             Told(second,
                  "repaired, " + padding + " bytes changed; header fields fixed: data size") +
             "2 repaired, 2 headers fixed\n",
         Lines({first, second})},
    };
    for (const ReportCase& c : cases) {
        ExpectReport(c);
    }
}

}  // namespace
}  // namespace clitest
