// dsf-hushtail-cli convert, run end to end with standard input and error not terminals.
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

using nlohmann::json;

json Outcome(const fs::path& source, const std::string& output, bool converted,
             const std::string& message) {
    return {{"source", source.string()},
            {"output", output},
            {"converted", converted},
            {"message", message}};
}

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
    EXPECT_EQ(json::parse(result.out), json::array({Outcome(source, copy.string(), true, "")}));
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
    };
    // Without a terminal nobody can answer, so the copy is kept unless --yes says otherwise.
    const Case cases[] = {{{}, false}, {{"--no"}, false}, {{"--yes"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.flags));
        std::vector<std::string> args = {"convert", "--json", "--output-dir", outDir.string()};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back(source.string());

        const RunResult result = RunCli(args);

        EXPECT_EQ(result.exitStatus, c.replaced ? 0 : 1);
        EXPECT_EQ(result.err, "");
        const std::string output = c.replaced ? copy.string() : "";
        EXPECT_EQ(json::parse(result.out), json::array({Outcome(source, output, c.replaced, "")}));
        EXPECT_EQ(dsftest::ReadFile(copy), c.replaced ? expected : earlier);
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
    EXPECT_EQ(result.err, NotDsf(text) + "\n" + NotDsf(missing) + "\n");
    EXPECT_EQ(json::parse(result.out), json::array({
                                           Outcome(text, "", false, NotDsf(text)),
                                           Outcome(source, copy.string(), true, ""),
                                           Outcome(missing, "", false, NotDsf(missing)),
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
    EXPECT_EQ(result.err, NotDsf(refused) + "\n");
    EXPECT_EQ(dsftest::ReadFile(secondCopy), dsftest::Silenced(secondOriginal, 5000));
}

TEST_F(ConvertTest, CopyThatCannotBeMadeIsReportedWithItsOwnMessage) {
    const fs::path other = work / "album/b.dsf";
    WriteTrack(other, 3000, 10);
    const fs::path otherCopy = outDir / "b_Hushtail.dsf";
    const fs::path occupied = work / "occupied";  // a file where the output folder should be
    WriteBytes(occupied, {'f'});
    fs::create_directories(copy);  // a folder under the output name of the first source only

    const std::string cannotRead = source.string() + "を読み込めませんでした";
    const std::string otherCannotRead = other.string() + "を読み込めませんでした";
    const std::string cannotWrite = copy.string() + "に書き込めませんでした";
    struct Case {
        fs::path outputDir;
        std::string err;
        json report;
    };
    // Each file's outcome carries only the message shown for that file.
    const Case cases[] = {
        {occupied, cannotRead + "\n" + otherCannotRead + "\n",
         json::array(
             {Outcome(source, "", false, cannotRead), Outcome(other, "", false, otherCannotRead)})},
        {outDir, cannotWrite + "\n",
         json::array({Outcome(source, "", false, cannotWrite),
                      Outcome(other, otherCopy.string(), true, "")})},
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
    EXPECT_EQ(FilesIn(outDir), (std::vector<fs::path>{copy, otherCopy}));
    EXPECT_TRUE(fs::is_empty(copy));
    EXPECT_EQ(dsftest::ReadFile(source), original);
}

}  // namespace
}  // namespace clitest
