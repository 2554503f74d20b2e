// A folder the tool cannot search, nested deeper than the longest path the system takes,
// which stops root as well as anyone: every command names it with the system's reason, in its
// turn, searches the rest of the tree all the same, and exits 1.
#include <gtest/gtest.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "cli_runner.h"
#include "deep_folders.h"

namespace clitest {
namespace {

using nlohmann::json;

// What the system says of a path too long, in the C locale the runs use.
const std::string kTooLong = std::strerror(ENAMETOOLONG);

// The padding of both channels of a kPaddedTrack file.
const std::string kChanged = std::to_string(2 * kPaddedTrack.PaddingBytes()) + " bytes changed";

class UnsearchedFolderTest : public testing::Test {
  protected:
    // lib/a.dsf, the chain lib/deep/…, lib/z.dsf: the folder falls between the two files.
    UnsearchedFolderTest() {
        WriteBytes(a, PaddedFile());
        WriteBytes(z, PaddedFile());
    }

    std::string Unsearched() const {
        return deep.FirstTooDeep().string() + " could not be searched";
    }

    Workspace work;
    const fs::path lib = work / "lib";
    const fs::path a = lib / "a.dsf";
    const fs::path z = lib / "z.dsf";
    const fs::path outDir = work / "out";
    const dsftest::DeepFolders deep{lib};
};

struct TextCase {
    std::string label;
    std::vector<std::string> args;
    std::string err;
};

TEST_F(UnsearchedFolderTest, EachCommandNamesTheFolderWithItsReasonAndExitsOne) {
    const std::string folderLine = Line(Unsearched(), kTooLong);
    const TextCase cases[] = {
        {"inspect", {"inspect", lib.string()}, folderLine},
        // Every file is inspected before the first copy: the folder is told first.
        {"copies",
         {"convert", "--padding-only", "--output-dir", outDir.string(), lib.string()},
         folderLine + Told(a, "converted, " + kChanged) + Told(z, "converted, " + kChanged) +
             "2 converted, 1 folder not searched\n"},
        // The repairs are told as they are done: the folder in its turn.
        {"in place",
         {"convert", "--in-place", lib.string()},
         Told(a, "repaired, " + kChanged) + folderLine + Told(z, "repaired, " + kChanged) +
             "2 repaired, 1 folder not searched\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);

        const RunResult result = RunCli(c.args);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, c.err);
    }
    // The rest of the tree was searched: the table lists both files.
    const RunResult table = RunCli({"inspect", lib.string()});
    EXPECT_NE(table.out.find(a.string()), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(z.string()), std::string::npos) << table.out;
}

struct JsonCase {
    std::string label;
    std::vector<std::string> args;
    json folder;  // the folder's object
};

// A script tells the folder from the files by its reason, in its place between them.
TEST_F(UnsearchedFolderTest, TheJsonReportsHoldTheFolderInItsTurn) {
    const fs::path folder = deep.FirstTooDeep();
    const std::string message = folder.string() + "を検索できませんでした";
    const JsonCase cases[] = {
        {"inspect",
         {"inspect", "--json", lib.string()},
         RefusedInfo(folder, dsftest::DeepFolders::LinkName(), "folder-unsearched")},
        {"copies",
         {"convert", "--json", "--padding-only", "--output-dir", outDir.string(), lib.string()},
         NotConverted(folder, message, kTooLong, "padding-only", false, "folder-unsearched")},
        {"in place",
         {"convert", "--json", "--in-place", lib.string()},
         NotConverted(folder, message, kTooLong, "padding-only", true, "folder-unsearched")},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.label);

        const RunResult result = RunCli(c.args);

        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, Line(Unsearched(), kTooLong));
        const json report = json::parse(result.out);
        ASSERT_EQ(report.size(), 3u) << report.dump(2);
        EXPECT_EQ(report[1], c.folder);
        const char* const pathKey = c.label == "inspect" ? "path" : "source";
        EXPECT_EQ(report[0][pathKey], a.string());
        EXPECT_EQ(report[2][pathKey], z.string());
    }
}

// In Japanese the folder is named in the window's words, and the system's reason follows in
// the locale's words.
TEST_F(UnsearchedFolderTest, InJapaneseTheFolderIsNamedInTheWindowsWords) {
    const locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", nullptr);
    if (japanese == nullptr) {
        GTEST_SKIP() << "the ja_JP.UTF-8 locale is missing: scripts/install-deps makes it";
    }
    const std::string reason = strerror_l(ENAMETOOLONG, japanese);
    freelocale(japanese);

    const RunResult result =
        RunCli({"convert", "--in-place", lib.string()}, InLocale("ja_JP.UTF-8"));

    EXPECT_EQ(result.exitStatus, 1);
    const std::string folderLine =
        deep.FirstTooDeep().string() + "を検索できませんでした: " + reason + "\n";
    EXPECT_NE(result.err.find(folderLine), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with("、検索できなかったフォルダ 1件\n")) << result.err;
}

}  // namespace
}  // namespace clitest
