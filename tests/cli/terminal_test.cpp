// dsf-hushtail-cli convert with a user at a terminal: the overwrite question and the
// progress line. Standard input and error are a pseudo terminal; standard output is not.
#include <gtest/gtest.h>

#include <memory>

#include "cli_fixtures.h"
#include "cli_runner.h"
#include "pseudo_terminal.h"

namespace clitest {
namespace {

// Back to column 0 and erase the line, as the progress line does.
constexpr std::string_view kErase = "\r\x1b[K";

std::unique_ptr<PseudoTerminal> OpenTerminal(unsigned short columns) {
    try {
        return std::make_unique<PseudoTerminal>(columns);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Columns taken by text made of ASCII and "…" only.
std::size_t NarrowWidth(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

class TerminalTest : public testing::Test {
  protected:
    Workspace work;
    const fs::path source = work / "album/a.dsf";
    const dsftest::Bytes original = WriteTrack(source, 9000, 9000);
    const fs::path outDir = work / "out";
    const fs::path copy = outDir / "a_Hushtail.dsf";
};

struct AnswerCase {
    std::vector<std::string> flags;
    std::string typed;
    bool asked;
    bool replaced;
};

TEST_F(TerminalTest, OverwriteQuestionIsAskedAndAnswered) {
    const AnswerCase cases[] = {
        {{}, "y\n", true, true},      {{}, "  YES \n", true, true}, {{}, "はい\n", true, true},
        {{}, "n\n", true, false},     {{}, "\n", true, false},      {{}, "yess\n", true, false},
        {{"--yes"}, "", false, true}, {{"--no"}, "", false, false},
    };
    const std::string question =
        "Confirm overwrite: " + copy.string() + " already exists. Replace it? [y/N] ";
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.flags) + " typed " + testing::PrintToString(c.typed));
        const auto terminal = OpenTerminal(200);
        if (!terminal) {
            GTEST_SKIP() << "no pseudo terminal";
        }
        const dsftest::Bytes earlier = {'o', 'l', 'd'};
        WriteBytes(copy, earlier);
        terminal->Type(c.typed);
        std::vector<std::string> args = {"convert", "--output-dir", outDir.string()};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back(source.string());

        const RunResult result = RunCli(args, OnTerminal(terminal->Device()));

        const std::string screen = terminal->Screen();
        EXPECT_EQ(screen.find(question) != std::string::npos, c.asked) << screen;
        // A copy kept, by the answer or by --no, is told as such.
        EXPECT_EQ(screen.find(copy.string() + ": exists and was kept") != std::string::npos,
                  !c.replaced)
            << screen;
        EXPECT_EQ(result.exitStatus, c.replaced ? 0 : 1);
        EXPECT_EQ(result.out, c.replaced ? copy.string() + "\n" : "");
        EXPECT_EQ(dsftest::ReadFile(copy),
                  c.replaced ? dsftest::Silenced(original, 9000) : earlier);
    }
}

TEST_F(TerminalTest, ProgressLineCountsFilesAndIsErasedAtTheEnd) {
    const auto terminal = OpenTerminal(200);
    if (!terminal) {
        GTEST_SKIP() << "no pseudo terminal";
    }
    const fs::path second = work / "album/b.dsf";
    WriteTrack(second, 9000, 0);

    const RunResult result =
        RunCli({"convert", "--output-dir", outDir.string(), source.string(), second.string()},
               OnTerminal(terminal->Device()));

    EXPECT_EQ(result.exitStatus, 0);
    const std::string screen = terminal->Screen();
    EXPECT_NE(screen.find(std::string(kErase) + "[1/2] " + source.string()), std::string::npos)
        << screen;
    EXPECT_NE(screen.find(std::string(kErase) + "[2/2] " + second.string()), std::string::npos)
        << screen;
    // The progress line is erased before the line that tells what became of the file, and the
    // run ends with its summary on a line of its own (the terminal ends lines with "\r\n").
    EXPECT_NE(screen.find(std::string(kErase) + second.string() + ": converted, 0 bytes changed"),
              std::string::npos)
        << screen;
    EXPECT_TRUE(screen.ends_with("0 bytes changed\r\n2 converted\r\n")) << screen;
    // Standard output stays clean for scripts.
    EXPECT_EQ(result.out, copy.string() + "\n" + (outDir / "b_Hushtail.dsf").string() + "\n");
}

TEST_F(TerminalTest, ProgressLineKeepsTheEndOfALongPathWithinTheWidth) {
    constexpr unsigned short kColumns = 30;
    const auto terminal = OpenTerminal(kColumns);
    if (!terminal) {
        GTEST_SKIP() << "no pseudo terminal";
    }
    ASSERT_GT(source.string().size(), std::size_t{kColumns});

    const RunResult result = RunCli({"convert", "--output-dir", outDir.string(), source.string()},
                                    OnTerminal(terminal->Device()));

    EXPECT_EQ(result.exitStatus, 0);
    const std::string screen = terminal->Screen();
    const std::string start = std::string(kErase) + "[1/1] …";
    const auto begin = screen.find(start);
    ASSERT_NE(begin, std::string::npos) << screen;
    const auto lineBegin = begin + kErase.size();
    const std::string line = screen.substr(lineBegin, screen.find('\r', lineBegin) - lineBegin);
    // The last column stays free, so the terminal never wraps the line.
    EXPECT_EQ(NarrowWidth(line), kColumns - 1u) << line;
    const std::string tail = line.substr(start.size() - kErase.size());
    EXPECT_TRUE(source.string().ends_with(tail)) << line;
}

// A name that would set the terminal's title: the progress line and the question show it
// escaped, and the terminal never receives the sequence itself.
TEST_F(TerminalTest, ProgressLineAndQuestionShowTheNameEscaped) {
    const auto terminal = OpenTerminal(200);
    if (!terminal) {
        GTEST_SKIP() << "no pseudo terminal";
    }
    const std::string titleSequence = "\x1b]0;pwned\a";
    const fs::path titled = work / ("album/t" + titleSequence + ".dsf");
    WriteTrack(titled, 9000, 10);
    const dsftest::Bytes earlier = {'o', 'l', 'd'};
    const fs::path titledCopy = outDir / ("t" + titleSequence + "_Hushtail.dsf");
    WriteBytes(titledCopy, earlier);
    terminal->Type("n\n");

    const RunResult result = RunCli({"convert", "--output-dir", outDir.string(), titled.string()},
                                    OnTerminal(terminal->Device()));

    EXPECT_EQ(result.exitStatus, 1);
    const std::string shown = "t\\033]0;pwned\\a";
    const std::string screen = terminal->Screen();
    EXPECT_NE(
        screen.find(std::string(kErase) + "[1/1] " + (work / ("album/" + shown + ".dsf")).string()),
        std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Confirm overwrite: " + (outDir / (shown + "_Hushtail.dsf")).string() +
                          " already exists. Replace it? [y/N] "),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("\x1b]"), std::string::npos) << screen;
    EXPECT_EQ(dsftest::ReadFile(titledCopy), earlier);
}

}  // namespace
}  // namespace clitest
