// dsf-hushtail-cli convert, run end to end with standard input and error not terminals.
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

using nlohmann::json;

class ConvertTest : public testing::Test {
  protected:
    static constexpr std::size_t kSampleBytes = 20000;

    Workspace work;
    const fs::path source = work / "album/a.dsf";
    const dsftest::Bytes original = WriteTrack(source, kSampleBytes, 300);
    const dsftest::Bytes expected = dsftest::Silenced(original, kSampleBytes);
    const fs::path outDir = work / "out";
    const fs::path copy = outDir / "a_Hushtail.dsf";
};

TEST_F(ConvertTest, WritesTheSilencedCopyAndLeavesTheSourceAlone) {
    const RunResult result =
        RunCli({"convert", "--json", "--output-dir", outDir.string(), source.string()});

    EXPECT_EQ(result.exitStatus, 0);
    // No progress line, no question, no message: standard error is not a terminal.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(json::parse(result.out),
              json::array({Converted(source, copy.string(), CountChanged(original, expected))}));
    EXPECT_EQ(dsftest::ReadFile(copy), expected);
    EXPECT_EQ(dsftest::ReadFile(source), original);
    EXPECT_EQ(FilesIn(outDir), std::vector<fs::path>{copy});
}

TEST_F(ConvertTest, ExistingCopyIsReplacedOnlyWithYes) {
    ASSERT_EQ(RunCli({"convert", "--output-dir", outDir.string(), source.string()}).exitStatus, 0);
    const dsftest::Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    dsftest::WriteFile(copy, earlier);

    struct Case {
        std::vector<std::string> flags;
        bool replaced;
        json reason;  // null, or the line that standard error gives too
    };
    // Without a terminal nobody can answer, so the copy is kept unless --yes says otherwise;
    // the user hears of it and of the options, unless --no already chose to keep it.
    const Case cases[] = {
        {{}, false, KeptUnasked(copy)}, {{"--no"}, false, nullptr}, {{"--yes"}, true, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.flags));
        std::vector<std::string> args = {"convert", "--json", "--output-dir", outDir.string()};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back(source.string());

        const RunResult result = RunCli(args);

        EXPECT_EQ(result.exitStatus, c.replaced ? 0 : 1);
        EXPECT_EQ(result.err, c.reason.is_null() ? "" : c.reason.get<std::string>() + "\n");
        // Keeping the copy is no failure: there is no message.
        const json outcome =
            c.replaced ? Converted(source, copy.string(), CountChanged(original, expected))
                       : NotConverted(source, nullptr, c.reason);
        EXPECT_EQ(json::parse(result.out), json::array({outcome}));
        EXPECT_EQ(dsftest::ReadFile(copy), c.replaced ? expected : earlier);
    }
}

// Each kept copy gets a line of its own, naming it and the option that replaces it; the
// files around it are converted as usual. Standard input is /dev/null, not a terminal.
TEST_F(ConvertTest, EveryCopyKeptForWantOfATerminalIsReported) {
    const fs::path second = work / "album/b.dsf";
    const dsftest::Bytes secondOriginal = WriteTrack(second, 5000, 50);
    const fs::path third = work / "album/c.dsf";
    WriteTrack(third, 5000, 60);
    const fs::path secondCopy = outDir / "b_Hushtail.dsf";
    const fs::path thirdCopy = outDir / "c_Hushtail.dsf";
    const dsftest::Bytes earlier = {'o', 'l', 'd'};
    WriteBytes(copy, earlier);
    WriteBytes(thirdCopy, earlier);

    const RunResult result = RunCli({"convert", "--output-dir", outDir.string(), source.string(),
                                     second.string(), third.string()});

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, KeptUnasked(copy) + "\n" + Told(second, "converted, 50 bytes changed") +
                              KeptUnasked(thirdCopy) + "\n" + "1 converted, 2 kept\n");
    EXPECT_NE(result.err.find("--yes"), std::string::npos);
    EXPECT_EQ(result.out, secondCopy.string() + "\n");
    EXPECT_EQ(dsftest::ReadFile(copy), earlier);
    EXPECT_EQ(dsftest::ReadFile(thirdCopy), earlier);
    EXPECT_EQ(dsftest::ReadFile(secondCopy), dsftest::Silenced(secondOriginal, 5000));
}

// Libraries are full of "Disc 1/01.dsf": two of them share the default output path, and
// within one run the second fails instead of replacing the first's copy, even with --yes.
TEST_F(ConvertTest, ARunNeverReplacesACopyItMadeItself) {
    const fs::path first = work / "A/Disc 1/01.dsf";
    const fs::path second = work / "B/Disc 1/01.dsf";
    const dsftest::Bytes firstBytes = WriteTrack(first, kSampleBytes, 10);
    WriteTrack(second, kSampleBytes, 20);
    const fs::path workingDir = work / "session";
    fs::create_directory(workingDir);
    const fs::path shared = workingDir / "Disc 1/01_Hushtail.dsf";

    const RunResult result = RunCli({"convert", "--yes", "--json", first.string(), second.string()},
                                    InFolder(workingDir));

    EXPECT_EQ(result.exitStatus, 1);
    const std::string reason = "another file of this run has the same output name";
    EXPECT_EQ(
        json::parse(result.out),
        json::array(
            {Converted(first, shared.string(), 10),
             NotConverted(second, shared.string() + "は、この実行で別のファイルから作成済みです",
                          reason, "window", false, "same-output-in-run")}));
    EXPECT_EQ(
        result.err,
        Line(shared.string() + " has already been made from another file in this run", reason));
    EXPECT_EQ(dsftest::ReadFile(shared), dsftest::Silenced(firstBytes, kSampleBytes));
}

// A folder searched keeps its tree in the copies: two albums' "Disc 1/01.dsf" no longer meet,
// below the output folder, or by default below the working folder and the argument's name.
// Files named on their own keep the rule above. The same for joined copies.
TEST_F(ConvertTest, CopiesOfAFolderKeepItsTree) {
    const fs::path library = work / "lib";
    for (const char* album : {"A", "B"}) {
        for (const char* disc : {"Disc 1", "Disc 2"}) {
            const BlockedTrack blocks{2, 4096, 4096 + 1000, 2};
            WriteBytes(library / album / disc / "01.dsf", dsftest::BuildDsf(blocks.Fixture()));
        }
    }
    const fs::path workingDir = work / "session";
    fs::create_directory(workingDir);
    struct TreeCase {
        const char* label;
        std::vector<std::string> args;
        fs::path copies;
    };
    const TreeCase cases[] = {
        {"output folder", {"--output-dir", (work / "out").string()}, work / "out"},
        {"default folder", {}, workingDir / "lib"},
        {"joined, output folder",
         {"--gapless", "--output-dir", (work / "joined").string()},
         work / "joined"},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"convert", "--padding-only"};
        // An album of one track is not joined, and gets the padding-only copy all the same.
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("../lib");

        const RunResult result = RunCli(args, InFolder(workingDir));

        EXPECT_EQ(result.exitStatus, 0) << result.err;
        for (const char* copy : {"A/Disc 1/01_Hushtail.dsf", "A/Disc 2/01_Hushtail.dsf",
                                 "B/Disc 1/01_Hushtail.dsf", "B/Disc 2/01_Hushtail.dsf"}) {
            EXPECT_TRUE(fs::exists(c.copies / copy)) << copy;
        }
    }
}

TEST_F(ConvertTest, DefaultFolderIsTheSourceFolderNameInTheWorkingFolder) {
    const fs::path workingDir = work / "session";
    fs::create_directory(workingDir);

    const RunResult result = RunCli({"convert", "../album/a.dsf"}, InFolder(workingDir));

    const fs::path copyHere = workingDir / "album/a_Hushtail.dsf";
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, copyHere.string() + "\n");
    EXPECT_EQ(dsftest::ReadFile(copyHere), expected);
}

TEST_F(ConvertTest, RefusedCandidatesAreReportedAndTheRestConverted) {
    const fs::path text = work / "album/notes.txt";
    WriteBytes(text, {'n'});
    const fs::path missing = work / "missing.dsf";

    const RunResult result = RunCli({"convert", "--json", "--output-dir", outDir.string(),
                                     text.string(), source.string(), missing.string()});

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              Line(NotDsf(text), kWrongExtension) + Line(CannotRead(missing), kNoSuchFile));
    EXPECT_EQ(
        json::parse(result.out),
        json::array({
            NotConverted(text, JsonNotDsf(text), kWrongExtension, "window", false, "extension"),
            Converted(source, copy.string(), 300),
            NotConverted(missing, JsonCannotRead(missing), kNoSuchFile, "window", false,
                         "unreadable"),
        }));
    EXPECT_EQ(FilesIn(outDir), std::vector<fs::path>{copy});
}

TEST_F(ConvertTest, PlainOutputListsOnlyTheCopiesMade) {
    const fs::path second = work / "album/b.DSF";
    const dsftest::Bytes secondOriginal = WriteTrack(second, 5000, 5000);
    const fs::path refused = work / "album/c.wav";
    WriteBytes(refused, {'w'});

    const RunResult result = RunCli({"convert", "--output-dir", outDir.string(), source.string(),
                                     refused.string(), second.string()});

    const fs::path secondCopy = outDir / "b_Hushtail.DSF";
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, copy.string() + "\n" + secondCopy.string() + "\n");
    // The refusal is told before the run; what became of each file and the summary follow.
    EXPECT_EQ(result.err, Line(NotDsf(refused), kWrongExtension) +
                              Told(source, "converted, 300 bytes changed") +
                              Told(second, "converted, 5000 bytes changed") +
                              "2 converted, 1 refused\n");
    EXPECT_EQ(dsftest::ReadFile(secondCopy), dsftest::Silenced(secondOriginal, 5000));
}

TEST_F(ConvertTest, CopyThatCannotBeMadeIsReportedWithItsOwnMessage) {
    const fs::path other = work / "album/b.dsf";
    WriteTrack(other, 3000, 10);
    const fs::path otherCopy = outDir / "b_Hushtail.dsf";
    const fs::path occupied = work / "occupied";  // a file where the output folder should be
    WriteBytes(occupied, {'f'});
    fs::create_directories(copy);  // a folder under the output name of the first source only

    const fs::path absent = work / "absent/out";  // a folder whose parent is missing too
    // The source was read well enough: the messages name what could not be written.
    const fs::path inFile = occupied / "a_Hushtail.dsf";
    const fs::path otherInFile = occupied / "b_Hushtail.dsf";
    const std::string notAFolder = "Not a directory";
    const std::string cannotCreate = "the output folder cannot be created: " + kNoSuchFile;
    struct Case {
        fs::path outputDir;
        std::string err;
        json report;
    };
    // Each file's outcome carries only the message shown for that file, and why.
    const Case cases[] = {
        {occupied,
         Line(CannotWrite(inFile), notAFolder) + Line(CannotWrite(otherInFile), notAFolder),
         json::array({NotConverted(source, JsonCannotWrite(inFile), notAFolder, "window", false,
                                   "system-error"),
                      NotConverted(other, JsonCannotWrite(otherInFile), notAFolder, "window", false,
                                   "system-error")})},
        {outDir, Line(CannotWrite(copy), "Is a directory"),
         json::array({NotConverted(source, JsonCannotWrite(copy), "Is a directory", "window", false,
                                   "system-error"),
                      Converted(other, otherCopy.string(), 10)})},
        {absent, Line(CannotWrite(absent), cannotCreate) + Line(CannotWrite(absent), cannotCreate),
         json::array({NotConverted(source, JsonCannotWrite(absent), cannotCreate, "window", false,
                                   "output-folder"),
                      NotConverted(other, JsonCannotWrite(absent), cannotCreate, "window", false,
                                   "output-folder")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputDir);
        const RunResult result = RunCli({"convert", "--json", "--yes", "--output-dir",
                                         c.outputDir.string(), source.string(), other.string()});

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(json::parse(result.out), c.report);
    }
    // Nothing half-made is left behind, and nothing that stood there was touched.
    EXPECT_EQ(dsftest::ReadFile(occupied), dsftest::Bytes{'f'});
    EXPECT_FALSE(fs::exists(work / "absent"));
    EXPECT_EQ(FilesIn(outDir), (std::vector<fs::path>{copy, otherCopy}));
    EXPECT_TRUE(fs::is_empty(copy));
    EXPECT_EQ(dsftest::ReadFile(source), original);
}

class PaddingOnlyTest : public testing::Test {
  protected:
    RunResult Convert(std::vector<std::string> flags) const {
        std::vector<std::string> args = {"convert", "--json", "--output-dir", outDir.string()};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back(source.string());
        return RunCli(args);
    }

    // Six channels of 4096-byte blocks in two groups: 5000 bytes of audio leave 3192 bytes of
    // padding at the end of each channel's second block. The last 8192 bytes reach the last
    // two channels only.
    const BlockedTrack track{6, 4096, 5000, 2};
    Workspace work;
    const fs::path source = work / "album/six.dsf";
    const dsftest::Bytes original = WriteBytes(source, dsftest::BuildDsf(track.Fixture()));
    const fs::path outDir = work / "out";
    const fs::path copy = outDir / "six_Hushtail.dsf";
};

TEST_F(PaddingOnlyTest, SilencesThePaddingOfEveryChannelAndNothingElse) {
    const dsftest::Bytes expected = PaddingSilenced(original, track);
    // The audio in the window holds zeros too, which the default mode would change.
    ASSERT_NE(dsftest::Silenced(original, track.SampleBytes()), expected);

    const RunResult result = Convert({"--padding-only"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(json::parse(result.out),
              json::array({Converted(source, copy.string(), CountChanged(original, expected),
                                     "padding-only")}));
    EXPECT_EQ(dsftest::ReadFile(copy), expected);
    EXPECT_EQ(dsftest::ReadFile(source), original);
}

TEST_F(PaddingOnlyTest, DefaultModeLeavesTheFirstChannelsAloneAndSaysSo) {
    const RunResult result = Convert({});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, UncoveredNote(source, 4, 6));
    EXPECT_EQ(json::parse(result.out),
              json::array({Converted(
                  source, copy.string(),
                  CountChanged(original, dsftest::Silenced(original, track.SampleBytes())))}));
    const dsftest::Bytes converted = dsftest::ReadFile(copy);
    EXPECT_EQ(converted, dsftest::Silenced(original, track.SampleBytes()));
    ASSERT_EQ(converted.size(), original.size());
    for (std::uint32_t channel = 0; channel < 4; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_TRUE(std::all_of(
            converted.begin() + static_cast<std::ptrdiff_t>(track.PaddingBegin(channel)),
            converted.begin() + static_cast<std::ptrdiff_t>(track.PaddingEnd(channel)),
            [](std::uint8_t byte) { return byte == 0; }));
    }
}

// The note counts the channels whose padding begins before the window: with 4096-byte
// blocks all but the last two, with other block sizes whatever the layout gives.
TEST_F(PaddingOnlyTest, NoteOnlyWhenTheWindowMissesChannels) {
    struct Case {
        BlockedTrack track;
        std::uint32_t missed;
    };
    const Case cases[] = {
        {{1, 4096, 5000, 2}, 0}, {{2, 4096, 5000, 2}, 0}, {{3, 4096, 5000, 2}, 1},
        {{5, 4096, 5000, 2}, 3}, {{3, 256, 250, 1}, 0},   {{2, 8192, 9000, 2}, 1},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.track.channels << " channels, blocks of " << c.track.blockSize);
        const std::string name = "t" + std::to_string(++number);
        const fs::path file = work / ("album/" + name + ".dsf");
        const dsftest::Bytes bytes = WriteBytes(file, dsftest::BuildDsf(c.track.Fixture()));
        const std::uint64_t changed =
            CountChanged(bytes, dsftest::Silenced(bytes, c.track.SampleBytes()));

        const RunResult result =
            RunCli({"convert", "--output-dir", outDir.string(), file.string()});

        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err,
                  (c.missed > 0 ? UncoveredNote(file, c.missed, c.track.channels) : "") +
                      Told(file, "converted, " + std::to_string(changed) + " bytes changed") +
                      "1 converted\n");
        EXPECT_EQ(result.out, (outDir / (name + "_Hushtail.dsf")).string() + "\n");
    }
}

// A track whose fmt fields are changed so that they no longer describe its sample data.
struct LayoutCase {
    std::string label;
    void (*change)(dsftest::DsfFixture&);
    std::string reason;
    std::string cause;
};

TEST_F(PaddingOnlyTest, LayoutThatDoesNotAddUpFailsWithItsReason) {
    const LayoutCase cases[] = {
        {"samples past the last block",
         [](dsftest::DsfFixture& f) { f.sampleCount = (5000 + 4096) * 8; },
         "the sample count reaches past the sample data", "count-past-data"},
        {"sample data ending inside a block",
         [](dsftest::DsfFixture& f) { f.sampleData.resize(f.sampleData.size() - 100); },
         "the sample data is not a whole number of blocks for every channel",
         "partial-block-group"},
        {"seven channels", [](dsftest::DsfFixture& f) { f.channels = 7; },
         "the channel count is not 1 to 6", "channel-count"},
        {"four bits per sample", [](dsftest::DsfFixture& f) { f.bitsPerSample = 4; },
         "the bits per sample are neither 1 nor 8", "bits-per-sample"},
        {"no block size", [](dsftest::DsfFixture& f) { f.blockSize = 0; },
         "the block size is not 4096", "block-size"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.label);
        dsftest::DsfFixture fixture = track.Fixture();
        c.change(fixture);
        const dsftest::Bytes changed = WriteBytes(source, dsftest::BuildDsf(fixture));

        const RunResult result = Convert({"--yes", "--padding-only"});

        // Refused on the source's own fields, before any folder or copy is made.
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, Line(CannotRead(source), c.reason));
        EXPECT_EQ(json::parse(result.out),
                  json::array({NotConverted(source, JsonCannotRead(source), c.reason,
                                            "padding-only", false, c.cause)}));
        EXPECT_FALSE(fs::exists(outDir));
        EXPECT_EQ(dsftest::ReadFile(source), changed);
    }
}

}  // namespace
}  // namespace clitest
