// dsf-hushtail-cli plot end to end: the SVG picture and where it goes (never over the file it
// draws, nor over anything but a regular file, and over an existing one only when the answer
// is yes), the levels in JSON, and the files it refuses to draw.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixtures.h"
#include "cli_runner.h"
#include "outside_judges.h"
#include "pseudo_terminal.h"

namespace clitest {
namespace {

using nlohmann::json;

// What an XML parser finds in the picture: python3's, which judges the document as any SVG
// reader would. Nothing when python3 is missing; "error" when the document is not XML.
std::optional<json> SvgFacts(const fs::path& svg, const fs::path& dir) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        return std::nullopt;
    }
    const fs::path script = dir / "facts.py";
    const fs::path facts = dir / "facts.json";
    const std::string program = R"(import json, sys
import xml.etree.ElementTree as ET
n = '{http://www.w3.org/2000/svg}'
try:
    root = ET.parse(sys.argv[1]).getroot()
except ET.ParseError as error:
    json.dump({'error': str(error)}, open(sys.argv[2], 'w'))
    sys.exit(0)
rows = []
for g in root.iter(n + 'g'):
    if g.get('class') == 'channel':
        traces = {p.get('class'): len(p.get('points').split()) for p in g.iter(n + 'polyline')}
        rows.append({'label': g.get('data-label'), 'traces': traces})
lines = [l.get('class') for l in root.iter(n + 'line') if l.get('class')]
texts = [''.join(t.itertext()) for t in root.iter(n + 'text')]
json.dump({'root': root.tag, 'rows': rows, 'marks': lines, 'texts': texts,
           'title': root.find(n + 'title').text}, open(sys.argv[2], 'w'))
)";
    WriteBytes(script, dsftest::Bytes(program.begin(), program.end()));
    const std::string command = "python3 " + dsftest::Quoted(script) + " " + dsftest::Quoted(svg) +
                                " " + dsftest::Quoted(facts);
    if (std::system(command.c_str()) != 0) {
        return json{{"error", "python3 failed"}};
    }
    const dsftest::Bytes text = dsftest::ReadFile(facts);
    return json::parse(text.begin(), text.end());
}

std::size_t Count(const json& list, const std::string& value) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), value));
}

class PlotTest : public testing::Test {
  protected:
    PlotTest() { WriteBytes(track, PaddedFile()); }

    Workspace work;
    const fs::path track = work / "album/01 Song & <Dance>.dsf";
};

TEST_F(PlotTest, WritesThePictureInTheCurrentFolderAndPrintsItsPath) {
    fs::create_directories(work / "here");
    const RunResult result = RunCli({"plot", track.string()}, InFolder(work / "here"));

    const fs::path picture = work / "here/01 Song & <Dance>_tail.svg";
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, picture.string() + "\n");
    // Nothing else is left: no temporary file.
    EXPECT_EQ(FilesIn(work / "here"), std::vector<fs::path>{picture});
    const std::optional<json> facts = SvgFacts(picture, work.root());
    if (!facts) {
        GTEST_SKIP() << "python3 is not installed";
    }
    ASSERT_FALSE(facts->contains("error")) << facts->dump();
    EXPECT_EQ(facts->at("root"), "{http://www.w3.org/2000/svg}svg");
    // The name's markup characters are text, not markup.
    EXPECT_EQ(facts->at("title"), "The end of 01 Song & <Dance>.dsf");
    ASSERT_EQ(facts->at("rows").size(), 2u);
    EXPECT_EQ(facts->at("rows")[0].at("label"), "L");
    EXPECT_EQ(facts->at("rows")[1].at("label"), "R");
    for (const json& row : facts->at("rows")) {
        EXPECT_GT(row.at("traces").value("before", 0), 10) << row.dump();
        EXPECT_GT(row.at("traces").value("after", 0), 10) << row.dump();
    }
    EXPECT_EQ(Count(facts->at("marks"), "sample-count"), 1u);
    EXPECT_GE(Count(facts->at("marks"), "block-boundary"), 2u);
    const json& texts = facts->at("texts");
    EXPECT_EQ(Count(texts, "before"), 1u);
    EXPECT_EQ(Count(texts, "after"), 1u);
    EXPECT_EQ(Count(texts, "0"), 1u);
    EXPECT_EQ(Count(texts, "ms"), 1u);
}

// What stands at a path, as far as a test can tell it was left alone: its type, where a
// symbolic link points, and a regular file's bytes.
struct Standing {
    fs::file_type type = fs::file_type::none;
    fs::path target;
    dsftest::Bytes bytes;

    bool operator==(const Standing&) const = default;
};

Standing StandingAt(const fs::path& path) {
    Standing standing;
    standing.type = fs::symlink_status(path).type();
    if (standing.type == fs::file_type::symlink) {
        standing.target = fs::read_symlink(path);
    } else if (standing.type == fs::file_type::regular) {
        standing.bytes = dsftest::ReadFile(path);
    }
    return standing;
}

std::string IsTheSource(const fs::path& output) {
    return output.string() + " is the file being drawn; its picture is not written over it\n";
}

std::string NotRegular(const fs::path& output) {
    return output.string() +
           " is not a regular file (a folder, a symbolic link, a device or a pipe); the picture "
           "is not written in its place\n";
}

// What -o may name that the picture never takes the place of, made in the folder: the path
// to give, or nothing when this system cannot make it.
struct RefusedOutputCase {
    std::string label;
    std::function<std::optional<fs::path>(const fs::path& folder, const fs::path& track)> make;
    std::function<std::string(const fs::path& output)> told;
};

void PrintTo(const RefusedOutputCase& c, std::ostream* os) {
    *os << c.label;
}

const RefusedOutputCase kRefusedOutputs[] = {
    {"the_source_itself",
     [](const fs::path&, const fs::path& track) { return std::optional(track); }, IsTheSource},
    {"the_source_by_another_spelling",
     [](const fs::path&, const fs::path& track) {
         return std::optional(track.parent_path() / "." / ".." / track.parent_path().filename() /
                              track.filename());
     },
     IsTheSource},
    {"a_hard_link_to_the_source",
     [](const fs::path& folder, const fs::path& track) {
         fs::create_hard_link(track, folder / "same.svg");
         return std::optional(folder / "same.svg");
     },
     IsTheSource},
    {"a_symbolic_link_to_the_source",
     [](const fs::path& folder, const fs::path& track) {
         fs::create_symlink(track, folder / "link.svg");
         return std::optional(folder / "link.svg");
     },
     IsTheSource},
    {"a_symbolic_link_elsewhere",
     [](const fs::path& folder, const fs::path&) {
         WriteBytes(folder / "elsewhere.txt", {'k', 'e', 'e', 'p'});
         fs::create_symlink("elsewhere.txt", folder / "link.svg");
         return std::optional(folder / "link.svg");
     },
     NotRegular},
    {"a_symbolic_link_to_nothing",
     [](const fs::path& folder, const fs::path&) {
         fs::create_symlink("nothing.svg", folder / "link.svg");
         return std::optional(folder / "link.svg");
     },
     NotRegular},
    {"a_pipe",
     [](const fs::path& folder, const fs::path&) {
         EXPECT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
         return std::optional(folder / "fifo");
     },
     NotRegular},
    // A device node as /dev/null is, made where renaming over it harms nothing; only a
    // user who may make one (root) could have the picture renamed over /dev/null itself.
    {"a_device",
     [](const fs::path& folder, const fs::path&) -> std::optional<fs::path> {
         if (mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
             return std::nullopt;
         }
         return folder / "null";
     },
     NotRegular},
    {"a_folder",
     [](const fs::path& folder, const fs::path&) {
         fs::create_directories(folder / "pictures");
         return std::optional(folder / "pictures");
     },
     NotRegular},
};

class RefusedOutputTest : public PlotTest, public testing::WithParamInterface<RefusedOutputCase> {};

// Whatever the answer to the question: --yes replaces an existing picture, not these. Each is
// left as it stands, the source too, and no temporary file stays beside it.
TEST_P(RefusedOutputTest, IsLeftAsItStands) {
    const RefusedOutputCase& c = GetParam();
    const fs::path folder = work / "out";
    fs::create_directories(folder);
    const std::optional<fs::path> output = c.make(folder, track);
    if (!output) {
        GTEST_SKIP() << "cannot make it here";
    }
    const Standing before = StandingAt(*output);
    const std::vector<fs::path> files = FilesIn(folder);
    const dsftest::Bytes source = dsftest::ReadFile(track);

    const RunResult result = RunCli({"plot", "--yes", "-o", output->string(), track.string()});

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.told(*output));
    EXPECT_EQ(StandingAt(*output), before);
    EXPECT_EQ(FilesIn(folder), files);
    EXPECT_EQ(FilesIn(work / "album"), std::vector<fs::path>{track});
    EXPECT_EQ(dsftest::ReadFile(track), source);
}

INSTANTIATE_TEST_SUITE_P(Plot, RefusedOutputTest, testing::ValuesIn(kRefusedOutputs),
                         [](const testing::TestParamInfo<RefusedOutputCase>& info) {
                             return info.param.label;
                         });

std::unique_ptr<PseudoTerminal> OpenTerminal() {
    try {
        return std::make_unique<PseudoTerminal>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// An existing picture, named by -o or by default, is replaced as convert replaces a copy:
// --yes and --no answer beforehand, a user at the terminal answers the question, and
// without a terminal it is kept, with why.
TEST_F(PlotTest, AnExistingPictureIsReplacedOnlyWhenTheAnswerIsYes) {
    struct Case {
        std::string label;
        std::vector<std::string> flags;
        std::optional<std::string> typed;  // on a terminal
        bool replaced;
        std::string told;  // standard error, or what the terminal shows
    };
    const fs::path picture = work / "album/01 Song & <Dance>_tail.svg";
    const std::string question =
        "Confirm overwrite: " + picture.string() + " already exists. Replace it? [y/N] ";
    const Case cases[] = {
        {"--yes", {"--yes"}, std::nullopt, true, ""},
        {"--no", {"--no"}, std::nullopt, false, picture.string() + ": exists and was kept\n"},
        {"no terminal", {}, std::nullopt, false, KeptUnasked(picture) + "\n"},
        {"answered yes", {}, "y\n", true, question},
        {"answered no", {}, "n\n", false, question},
    };
    const dsftest::Bytes earlier = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(picture, earlier);
        std::unique_ptr<PseudoTerminal> terminal;
        RunOptions options = InFolder(work / "album");
        if (c.typed) {
            terminal = OpenTerminal();
            if (!terminal) {
                continue;
            }
            terminal->Type(*c.typed);
            options.terminal = terminal->Device();
        }
        std::vector<std::string> args = {"plot"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back(track.string());

        const RunResult result = RunCli(args, options);

        EXPECT_EQ(result.exitStatus, c.replaced ? 0 : 1);
        EXPECT_EQ(result.out, c.replaced ? picture.string() + "\n" : "");
        if (terminal) {
            EXPECT_NE(terminal->Screen().find(c.told), std::string::npos) << terminal->Screen();
        } else {
            EXPECT_EQ(result.err, c.told);
        }
        const dsftest::Bytes now = dsftest::ReadFile(picture);
        if (c.replaced) {
            EXPECT_EQ(std::string(now.begin(), now.begin() + 5), "<?xml");
        } else {
            EXPECT_EQ(now, earlier);
        }
        EXPECT_EQ(FilesIn(work / "album"), (std::vector<fs::path>{track, picture}));
    }
}

// The question may wait long for its answer: what stands at the picture's name is looked at
// again before the picture takes it, and a symbolic link put there meanwhile is left alone.
TEST_F(PlotTest, AnOutputThatBecameALinkWhileTheQuestionWaitedIsLeftAlone) {
    const std::unique_ptr<PseudoTerminal> terminal = OpenTerminal();
    if (!terminal) {
        GTEST_SKIP() << "no pseudo terminal";
    }
    const fs::path picture = work / "out/end.svg";
    WriteBytes(picture, {'o', 'l', 'd'});
    WriteBytes(work / "out/elsewhere.txt", {'k', 'e', 'e', 'p'});
    const std::string question =
        "Confirm overwrite: " + picture.string() + " already exists. Replace it? [y/N] ";
    RunningCli run({"plot", "-o", picture.string(), track.string()},
                   OnTerminal(terminal->Device()));
    std::string screen;
    while (screen.find(question) == std::string::npos && run.Running()) {
        screen += terminal->Screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(screen.find(question), std::string::npos) << screen;
    fs::remove(picture);
    fs::create_symlink("elsewhere.txt", picture);
    terminal->Type("y\n");

    const RunResult result = run.Wait();
    screen += terminal->Screen();

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    std::string told = NotRegular(picture);
    told.insert(told.size() - 1, "\r");  // the terminal ends its lines so
    EXPECT_NE(screen.find(told), std::string::npos) << screen;
    EXPECT_EQ(fs::read_symlink(picture), "elsewhere.txt");
    EXPECT_EQ(dsftest::ReadFile(work / "out/elsewhere.txt"), (dsftest::Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(FilesIn(work / "out"),
              (std::vector<fs::path>{work / "out/elsewhere.txt", work / "out/end.svg"}));
}

// A picture that cannot be written whole leaves nothing: not a part of it under its name, nor
// the temporary file it was being written to.
TEST_F(PlotTest, FailedWriteLeavesNoPicture) {
    fs::create_directories(work / "out");
    const fs::path picture = work / "out/end.svg";
    RunOptions options = WithFileSizeLimit(4096);
    const RunResult result = RunCli({"plot", "-o", picture.string(), track.string()}, options);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Line(CannotWrite(picture), "File too large"));
    EXPECT_TRUE(FilesIn(work / "out").empty());
}

TEST_F(PlotTest, ClosedOrFullStandardOutputFails) {
    struct Case {
        RunOptions::Stream stream;
        std::string error;
    };
    for (const Case& c : {Case{RunOptions::Stream::kClosed, "Bad file descriptor"},
                          Case{RunOptions::Stream::kFull, "No space left on device"}}) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(c.error + (json ? " json" : ""));
            RunOptions options = InFolder(work.root());
            options.output = c.stream;
            // Each picture after the first replaces the one before.
            std::vector<std::string> args = {"plot", "--yes", track.string()};
            if (json) {
                args.push_back("--json");
            }
            const RunResult result = RunCli(args, options);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.err, "dsf-hushtail-cli: standard output: " + c.error + "\n");
        }
    }
}

// The levels: one list of times and two of levels per channel, a level every byte (2.8 us at
// this rate, well within 25 us), 0 ms at the count, the padding at -1 before and 0 after.
TEST_F(PlotTest, JsonGivesTheLevelsOfEveryChannel) {
    const RunResult result = RunCli({"plot", "--json", "--ms", "5", track.string()});

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(FilesIn(work / "album").size() == 1u);
    const json report = json::parse(result.out);
    EXPECT_EQ(report.at("sampleRate"), 2822400);
    EXPECT_EQ(report.at("sampleCount"), kPaddedTrack.audioBytes * 8);
    ASSERT_EQ(report.at("channels").size(), 2u);
    for (const json& channel : report.at("channels")) {
        const json& times = channel.at("timeMs");
        const json& before = channel.at("before");
        const json& after = channel.at("after");
        ASSERT_GT(times.size(), 1000u);
        ASSERT_EQ(before.size(), times.size());
        ASSERT_EQ(after.size(), times.size());
        EXPECT_NEAR(times.front().get<double>(), -5.0, 0.01);
        // The padding, 3192 bytes: 9 ms after the count.
        EXPECT_NEAR(times.back().get<double>(), 3192 * 8 / 2822.4, 0.05);
        double largestStep = 0;
        bool crossesZero = false;
        for (std::size_t i = 1; i < times.size(); ++i) {
            const double step = times[i].get<double>() - times[i - 1].get<double>();
            ASSERT_GT(step, 0);
            largestStep = std::max(largestStep, step);
            crossesZero = crossesZero || (times[i - 1] < 0 && times[i] >= 0);
        }
        EXPECT_LE(largestStep, 0.025);
        EXPECT_TRUE(crossesZero);
        EXPECT_EQ(before.back(), -1.0);
        EXPECT_EQ(after.back(), 0.0);
        EXPECT_EQ(before.front(), after.front());
    }
    EXPECT_EQ(report.at("channels")[0].at("label"), "L");
}

// Refused as convert refuses the file, in convert's words, and nothing drawn.
TEST_F(PlotTest, RefusedFileIsNotDrawn) {
    dsftest::DsfFixture smallBlocks = kPaddedTrack.Fixture();
    smallBlocks.blockSize = 2048;
    const fs::path blocks = work / "blocks.dsf";
    WriteBytes(blocks, dsftest::BuildDsf(smallBlocks));
    const fs::path text = work / "notes.dsf";
    WriteBytes(text, {'n', 'o', 't', 'e', 's'});
    const fs::path partial = work / "partial.dsf";
    WriteTrack(partial, 9000, 10);
    struct Case {
        fs::path file;
        std::string line;
    };
    const Case cases[] = {
        {blocks, Line(CannotRead(blocks), "the block size is not 4096")},
        {partial, Line(CannotRead(partial), kNotWholeBlocks)},
        {text, Line(NotDsf(text), kNoChunks)},
        {work / "missing.dsf", Line(CannotRead(work / "missing.dsf"), kNoSuchFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        for (const bool json : {false, true}) {
            std::vector<std::string> args = {"plot", c.file.string()};
            if (json) {
                args.push_back("--json");
            }
            const RunResult result = RunCli(args, InFolder(work.root()));
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.line);
        }
    }
    // No picture of any of them.
    for (const fs::path& file : FilesIn(work.root())) {
        EXPECT_NE(file.extension(), ".svg") << file;
    }
}

TEST_F(PlotTest, RefusesOptionsItCannotTake) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"plot", "--ms", "0", track.string()},
          {"plot", "--ms", "251", track.string()},
          {"plot", "--json", "-o", (work / "x.svg").string(), track.string()},
          {"plot"}}) {
        const RunResult result = RunCli(args, InFolder(work.root()));
        EXPECT_EQ(result.exitStatus, 2) << args.back();
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(FilesIn(work.root()), std::vector<fs::path>{work / "album"});
}

// The legend and title in the user's language.
TEST_F(PlotTest, JapaneseLegend) {
    const locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", nullptr);
    if (japanese == nullptr) {
        GTEST_SKIP() << "the ja_JP.UTF-8 locale is missing: scripts/install-deps makes it";
    }
    freelocale(japanese);
    const fs::path picture = work / "end.svg";
    const RunResult result =
        RunCli({"plot", "-o", picture.string(), track.string()}, InLocale("ja_JP.UTF-8"));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const dsftest::Bytes svg = dsftest::ReadFile(picture);
    const std::string text(svg.begin(), svg.end());
    EXPECT_NE(text.find(">修復前<"), std::string::npos);
    EXPECT_NE(text.find(">修復後<"), std::string::npos);
}

// A file another program wrote, zero-padded: the step before the repair, silence after it.
TEST(PlotRealFile, StepBeforeAndSilenceAfter) {
    const fs::path file = fs::path(HUSHTAIL_SOURCE_DIR) / "../shared/testdata/real" /
                          "dsd2dxd-test_1kHz_stereo_128.dsf";
    if (!fs::exists(file)) {
        GTEST_SKIP() << file << " is absent";
    }
    const RunResult result = RunCli({"plot", "--json", file.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const json report = json::parse(result.out);
    EXPECT_EQ(report.at("sampleRate"), 5644800);
    ASSERT_EQ(report.at("channels").size(), 2u);
    for (const json& channel : report.at("channels")) {
        EXPECT_EQ(channel.at("before").back(), -1.0);
        EXPECT_EQ(channel.at("after").back(), 0.0);
        // The tone swings well away from silence before the count.
        double loudest = 0;
        const json& times = channel.at("timeMs");
        for (std::size_t i = 0; i < times.size() && times[i] < -1.0; ++i) {
            loudest = std::max(loudest, std::abs(channel.at("before")[i].get<double>()));
        }
        EXPECT_GT(loudest, 0.3);
    }
}

}  // namespace
}  // namespace clitest
