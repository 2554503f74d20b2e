// The golden matrix of convert: the fixture library of tests/support/golden_matrix.h, made
// afresh for each run, converted in every mode (copies and in place; the tail, the padding
// only, gapless, restore, fix-header), with --json and without, in English and in Japanese.
// Each run's record (its standard output, standard error and exit status, and every file the
// work folder holds afterwards with its hash) must equal its golden file,
// tests/golden/cli/MODE.FORM.LOCALE.txt, byte for byte. The records hold the temporary
// folder's path as <work>, and the folders of the chain too deep to search as one placeholder,
// since how many a path passes depends on that path's length; nothing else is left out.
//
// A change in what a run does or says shows as a failure naming the golden and its first line
// that differs. When the change is meant, rewrite the goldens and review their diff:
//   HUSHTAIL_UPDATE_GOLDENS=1 ctest --test-dir build -R GoldenMatrix
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "cli_runner.h"
#include "golden_matrix.h"

namespace clitest {
namespace {

struct Mode {
    const char* name;
    std::vector<std::string> options;  // with --output-dir OUT where copies are made
    bool copies;
    // The repairs in place run several files at once, and the first repair of a track of the
    // interrupted join finishes that join, renaming the album's other tracks under the repairs
    // of those: which of them then fail as changed while repaired depends on the threads. So
    // these runs name one track of that album, whose repair finishes the join alone.
    bool oneInterruptedTrack = false;
};

const Mode kModes[] = {
    {"copies-tail", {}, true},
    {"copies-padding-only", {"--padding-only"}, true},
    {"copies-fix-header", {"--padding-only", "--fix-header"}, true},
    {"copies-gapless", {"--gapless"}, true},
    {"in-place", {"--in-place"}, false, true},
    {"in-place-fix-header", {"--in-place", "--fix-header"}, false, true},
    {"in-place-restore", {"--in-place", "--restore"}, false, true},
    {"in-place-gapless", {"--in-place", "--gapless"}, false},
};

struct MatrixRun {
    const Mode* mode;
    bool json;
    const char* locale;  // the child's LC_ALL
    const char* localeName;

    std::string Golden() const {
        return std::string("cli/") + mode->name + (json ? ".json." : ".text.") + localeName +
               ".txt";
    }
};

void PrintTo(const MatrixRun& run, std::ostream* out) {
    *out << run.Golden();
}

std::vector<MatrixRun> Runs() {
    std::vector<MatrixRun> runs;
    for (const Mode& mode : kModes) {
        for (const bool json : {false, true}) {
            runs.push_back({&mode, json, "C.UTF-8", "C"});
            runs.push_back({&mode, json, "ja_JP.UTF-8", "ja"});
        }
    }
    return runs;
}

std::string TestName(const testing::TestParamInfo<MatrixRun>& info) {
    std::string name = std::string(info.param.mode->name) +
                       (info.param.json ? "_json_" : "_text_") + info.param.localeName;
    for (char& c : name) {
        c = c == '-' ? '_' : c;
    }
    return name;
}

// A stream's text as the record holds it: a last line without its newline is marked.
std::string Section(const std::string& title, const std::string& text) {
    std::string section = "--- " + title + "\n" + text;
    if (!text.empty() && text.back() != '\n') {
        section += "\n\\ no newline at the end\n";
    }
    return section;
}

class GoldenMatrixTest : public testing::TestWithParam<MatrixRun> {};

TEST_P(GoldenMatrixTest, TheRunIsAsRecorded) {
    const MatrixRun& run = GetParam();
    if (std::string(run.locale) != "C.UTF-8") {
        const locale_t wanted = newlocale(LC_ALL_MASK, run.locale, nullptr);
        if (wanted == nullptr) {
            GTEST_SKIP() << "the " << run.locale << " locale is missing: scripts/install-deps "
                         << "makes it";
        }
        freelocale(wanted);
    }
    // The modes of the files the run makes follow the umask: the same one for every record.
    ::umask(022);
    Workspace work;
    const dsftest::GoldenLibrary library(work.root());
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), run.mode->options.begin(), run.mode->options.end());
    if (run.mode->copies) {
        args.insert(args.end(), {"--output-dir", (work / "out").string()});
    }
    if (run.json) {
        args.push_back("--json");
    }
    for (const fs::path& item : library.RunItems()) {
        const bool interrupted = item.filename() == "interrupted";
        args.push_back(interrupted && run.mode->oneInterruptedTrack ? (item / "i1.dsf").string()
                                                                    : item.string());
    }

    const RunResult result = RunCli(args, InLocale(run.locale, work.root()));

    std::string command;
    for (const std::string& arg : args) {
        command += (command.empty() ? "" : " ") + arg;
    }
    const std::string record = "run: dsf-hushtail-cli " + command + "\n" + "locale: " + run.locale +
                               "\n" + "exit: " + std::to_string(result.exitStatus) + "\n" +
                               Section("stdout", result.out) + Section("stderr", result.err) +
                               Section("files", dsftest::TreeListing(work.root()));
    const std::string difference =
        dsftest::CheckGolden(run.Golden(), dsftest::Normalized(record, work.root()));
    EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(Convert, GoldenMatrixTest, testing::ValuesIn(Runs()), TestName);

}  // namespace
}  // namespace clitest
