// Command-line syntax of dsf-hushtail-cli: usage errors, help, version and "--".
#include <gtest/gtest.h>
#include <locale.h>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

const char* const kJapanese = "ja_JP.UTF-8";

bool HasJapaneseLocale() {
    static const locale_t japanese = newlocale(LC_ALL_MASK, kJapanese, nullptr);
    return japanese != nullptr;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

struct UsageErrorCase {
    std::vector<std::string> args;
    std::string english;
    std::string japanese;
};

// Every kind of usage error, some more than once where what the parser meets first is not what
// went wrong: an option that does not exist makes a path seem to be missing.
const UsageErrorCase kUsageErrors[] = {
    {{},
     "a subcommand is required: inspect or convert",
     "サブコマンド（inspect か convert）が必要です"},
    {{"--json"}, "this argument was not expected: --json", "想定していない引数です: --json"},
    // In the order given.
    {{"transcode", "a.dsf"},
     "these arguments were not expected: transcode a.dsf",
     "想定していない引数です: transcode a.dsf"},
    {{"--frobnicate"},
     "this argument was not expected: --frobnicate",
     "想定していない引数です: --frobnicate"},
    {{"inspect", "--frobnicate", "a.dsf"},
     "this argument was not expected: --frobnicate",
     "想定していない引数です: --frobnicate"},
    // A name like an option.
    {{"inspect", "-x.dsf"},
     "this argument was not expected: -x.dsf",
     "想定していない引数です: -x.dsf"},
    {{"inspect", "--bogus"},
     "this argument was not expected: --bogus",
     "想定していない引数です: --bogus"},
    {{"convert", "--in-place", "--bogus"},
     "this argument was not expected: --bogus",
     "想定していない引数です: --bogus"},
    {{"inspect", "--bogus", "a.dsf"},
     "this argument was not expected: --bogus",
     "想定していない引数です: --bogus"},
    {{"inspect"}, "PATH is required", "パスが必要です"},
    {{"convert", "--json"}, "PATH is required", "パスが必要です"},
    // The "--" that ends the options is not an argument out of place.
    {{"inspect", "--"}, "PATH is required", "パスが必要です"},
    {{"convert", "a.dsf", "--output-dir"},
     "--output-dir needs a value",
     "--output-dirには値が必要です"},
    {{"convert", "--output-dir="}, "--output-dir needs a value", "--output-dirには値が必要です"},
    {{"convert", "--output-dir", "a", "--output-dir", "b", "c"},
     "--output-dir may be given once only",
     "--output-dirは一度しか指定できません"},
    // Named in the order the options are defined, whatever the order given.
    {{"convert", "--yes", "--no", "a.dsf"},
     "--yes cannot be given with --no",
     "--yesは--noと一緒には指定できません"},
    {{"convert", "--no", "a.dsf", "--yes"},
     "--yes cannot be given with --no",
     "--yesは--noと一緒には指定できません"},
    // The restore works in place only; header fixes need a padding-only mode.
    {{"convert", "--restore", "a.dsf"},
     "--restore needs --in-place",
     "--restoreには--in-placeが必要です"},
    {{"convert", "--restore", "--padding-only", "a.dsf"},
     "--restore needs --in-place",
     "--restoreには--in-placeが必要です"},
    {{"convert", "--fix-header", "a.dsf"},
     "--fix-header needs --in-place or --padding-only",
     "--fix-headerには--in-placeか--padding-onlyが必要です"},
    {{"convert", "--fix-header", "--yes", "a.dsf"},
     "--fix-header needs --in-place or --padding-only",
     "--fix-headerには--in-placeか--padding-onlyが必要です"},
    {{"inspect", "--json=?", "a.dsf"},
     "--json does not take the value ?",
     "--jsonには値 ? を指定できません"},
};

// The error comes first, on standard error with the usage after it, and nothing on standard
// output, where a script would take it for the report.
TEST(UsageTest, AUsageErrorSaysWhatWentWrongAndShowsTheUsage) {
    for (const UsageErrorCase& c : kUsageErrors) {
        SCOPED_TRACE(testing::PrintToString(c.args));

        const RunResult result = RunCli(c.args);

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(FirstLine(result.err), "dsf-hushtail-cli: " + c.english);
        EXPECT_NE(result.err.find("Usage:"), std::string::npos) << result.err;
    }
}

TEST(UsageTest, AUsageErrorInJapanese) {
    if (!HasJapaneseLocale()) {
        GTEST_SKIP() << "the ja_JP.UTF-8 locale is missing: scripts/install-deps makes it";
    }
    for (const UsageErrorCase& c : kUsageErrors) {
        SCOPED_TRACE(testing::PrintToString(c.args));

        const RunResult result = RunCli(c.args, InLocale(kJapanese));

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(FirstLine(result.err), "dsf-hushtail-cli: " + c.japanese);
        EXPECT_NE(result.err.find("使い方:"), std::string::npos) << result.err;
    }
}

TEST(UsageTest, HelpGoesToStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {{"--help"}, {"Usage:", "inspect", "convert", "--version"}},
        {{"inspect", "--help"}, {"Usage:", "--json", "PATH"}},
        {{"convert", "-h"},
         {"Usage:", "--output-dir", "--yes", "--no", "--json", "--fix-header", "--restore",
          "the format's 0x00 fill", "which brings the click back",
          "Bytes inside the sample count are not touched", "PATH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const RunResult result = RunCli(c.args);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(result.out.find(mention), std::string::npos) << mention << "\n" << result.out;
        }
    }
}

TEST(UsageTest, VersionGoesToStandardOutput) {
    const RunResult result = RunCli({"--version"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "dsf-hushtail-cli 1.0.0.2\n");
    EXPECT_EQ(result.err, "");
}

TEST(UsageTest, DoubleDashEndsTheOptions) {
    Workspace work;
    WriteTrack(work / "-x.dsf", 9000, 0);
    WriteTrack(work / "--json", 9000, 0);  // a file that would otherwise be an option

    const RunResult result =
        RunCli({"inspect", "--json", "--", "-x.dsf", "--json"}, InFolder(work.root()));

    EXPECT_EQ(result.exitStatus, 1) << result.err;
    const nlohmann::json report = nlohmann::json::parse(result.out);
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0].at("path"), (work / "-x.dsf").string());
    EXPECT_EQ(report[0].at("accepted"), true);
    // Named, so a candidate; refused for its name, which is not a DSF file name.
    EXPECT_EQ(report[1].at("path"), (work / "--json").string());
    EXPECT_EQ(report[1].at("reason"), "extension");
    EXPECT_EQ(result.err, Line(NotDsf(work / "--json"), kWrongExtension));
}

}  // namespace
}  // namespace clitest
