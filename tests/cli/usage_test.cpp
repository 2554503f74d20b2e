// Command-line syntax of dsf-hushtail-cli: usage errors, help, version and "--".
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

class UsageErrorTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageErrorTest, ExitsWithTwoAndUsageOnStandardError) {
    const RunResult result = RunCli(GetParam());

    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Usage:"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    testing::Values(std::vector<std::string>{},                      // no subcommand
                    std::vector<std::string>{"--json"},              // options only
                    std::vector<std::string>{"transcode", "a.dsf"},  // unknown subcommand
                    std::vector<std::string>{"--frobnicate"},        // unknown option
                    std::vector<std::string>{"inspect", "--frobnicate", "a.dsf"},
                    std::vector<std::string>{"inspect", "-x.dsf"},  // a name like an option
                    std::vector<std::string>{"inspect"},            // no path
                    std::vector<std::string>{"convert", "--json"},  // no path
                    std::vector<std::string>{"convert", "a.dsf", "--output-dir"},  // no value
                    std::vector<std::string>{"convert", "--yes", "--no", "a.dsf"},
                    std::vector<std::string>{"convert", "--no", "a.dsf", "--yes"},
                    // The restore works in place only; header fixes need a padding-only mode.
                    std::vector<std::string>{"convert", "--restore", "a.dsf"},
                    std::vector<std::string>{"convert", "--restore", "--padding-only", "a.dsf"},
                    std::vector<std::string>{"convert", "--fix-header", "a.dsf"},
                    std::vector<std::string>{"convert", "--fix-header", "--yes", "a.dsf"}));

// The first line says what went wrong: an option that does not exist, rather than the path
// that seems to be missing because of it.
TEST(UsageTest, TheErrorNamesWhatWentWrong) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"inspect", "--bogus"}, "this argument was not expected: --bogus"},
        {{"convert", "--in-place", "--bogus"}, "this argument was not expected: --bogus"},
        {{"inspect", "--bogus", "a.dsf"}, "this argument was not expected: --bogus"},
        {{"inspect"}, "PATH is required"},
    };
    for (const auto& [args, error] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = RunCli(args);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "dsf-hushtail-cli: " + error);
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
          "bytes inside the sample count are not touched", "PATH"}},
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
