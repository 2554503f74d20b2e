// dsf-hushtail-cli plot end to end: the SVG picture and where it goes, the levels in JSON, and
// the files it refuses to draw.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "cli_runner.h"
#include "outside_judges.h"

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

// -o names the picture; one that stands there is replaced whole.
TEST_F(PlotTest, OutputOptionReplacesAnExistingPicture) {
    const fs::path picture = work / "pictures/end.svg";
    WriteBytes(picture, {'o', 'l', 'd'});
    const RunResult result = RunCli({"plot", "-o", picture.string(), track.string()});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, picture.string() + "\n");
    EXPECT_EQ(FilesIn(work / "pictures"), std::vector<fs::path>{picture});
    const dsftest::Bytes svg = dsftest::ReadFile(picture);
    EXPECT_EQ(std::string(svg.begin(), svg.begin() + 5), "<?xml");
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
            std::vector<std::string> args = {"plot", track.string()};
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
