// dsf-hushtail-cli with DFF files: inspected beside DSF files, converted to DSF files named
// after them (one per track for an edit master), never written in place.
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_runner.h"
#include "dff_to_dsf.h"
#include "dff_writer.h"

namespace clitest {
namespace {

using nlohmann::json;

constexpr std::uint32_t kRate = 2822400;
constexpr std::uint64_t kBytesPerChannel = 10000;

dsftest::DffFixture StereoDff() {
    dsftest::DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, kBytesPerChannel);
    fixture.artist = "Artist";
    fixture.title = "Title";
    return fixture;
}

// Two track starts, the second on a byte inside the sound data.
dsftest::DffFixture EditMaster() {
    dsftest::DffFixture fixture = StereoDff();
    fixture.marks = {dsftest::MarkAt(0, kRate, "Intro"),
                     dsftest::MarkAt(kBytesPerChannel / 2 * 8, kRate, "Song")};
    return fixture;
}

class DffTest : public testing::Test {
  protected:
    // What the library writes of the DFF, in a folder of its own, by relative path.
    std::map<fs::path, dsftest::Bytes> LibraryOutput(const fs::path& dff, bool gapless) const {
        const fs::path folder = work / ("reference" + std::to_string(references_++));
        fs::create_directories(folder);
        dsf::DffConversionRequest request;
        request.outputFolder = folder;
        request.gapless = gapless;
        std::map<fs::path, dsftest::Bytes> written;
        for (const dsf::ConversionOutcome& outcome : dsf::ConvertDff(dff, request)) {
            EXPECT_TRUE(outcome.Converted()) << outcome.output;
            written[outcome.output.lexically_relative(folder)] = dsftest::ReadFile(outcome.output);
        }
        return written;
    }

    Workspace work;
    const fs::path album = work / "album";
    const fs::path outDir = work / "out";
    mutable int references_ = 0;
};

TEST_F(DffTest, InspectListsTheDffBesideTheDsfWithItsFormat) {
    WriteTrack(album / "a.dsf", 20000, 300);
    dsftest::DffFixture tagged = StereoDff();
    tagged.id3 = dsftest::Id3Trailer();
    WriteBytes(album / "b.DFF", dsftest::BuildDff(tagged));
    dsftest::DffFixture untagged = StereoDff();
    untagged.sampleRate = 2 * kRate;
    untagged.channelIds = {"C   "};
    untagged.soundData = dsftest::DffSoundData(1, 400);
    WriteBytes(album / "c.dff", dsftest::BuildDff(untagged));

    const RunResult result = RunCli({"inspect", "--json", album.string()});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const json report = json::parse(result.out);
    ASSERT_EQ(report.size(), 3u) << report.dump(2);
    const auto byPath = ObjectsBy(report, "path");
    EXPECT_EQ(byPath.at((album / "a.dsf").string()).at("format"), "dsf");
    struct Case {
        std::string name;
        std::uint32_t rate;
        std::uint32_t channels;
        bool id3;
    };
    for (const Case& c : {Case{"b.DFF", kRate, 2, true}, Case{"c.dff", 2 * kRate, 1, false}}) {
        SCOPED_TRACE(c.name);
        const json& dff = byPath.at((album / c.name).string());
        EXPECT_EQ(dff.at("format"), "dff");
        EXPECT_EQ(dff.at("accepted"), true);
        EXPECT_EQ(dff.at("cause"), nullptr);
        EXPECT_EQ(dff.at("sampleRate"), c.rate);
        EXPECT_EQ(dff.at("channels"), c.channels);
        EXPECT_EQ(dff.at("id3Tag"), c.id3);
    }

    // The table lists them with the DSF file: the rate, and Yes for the ID3 chunk.
    const RunResult text = RunCli({"inspect", album.string()});
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_NE(text.out.find((album / "b.DFF").string()), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(std::to_string(2 * kRate)), std::string::npos) << text.out;
    EXPECT_NE(text.out.find((album / "a.dsf").string()), std::string::npos) << text.out;
}

TEST_F(DffTest, ADstDffIsRefusedWithItsCause) {
    dsftest::DffFixture dst = StereoDff();
    dst.compression = "DST ";
    dst.soundId = "DST ";
    const fs::path source = album / "d.dff";
    WriteBytes(source, dsftest::BuildDff(dst));

    const RunResult inspected = RunCli({"inspect", "--json", source.string()});
    EXPECT_EQ(inspected.exitStatus, 1);
    const json object = json::parse(inspected.out).at(0);
    EXPECT_EQ(object.at("format"), "dff");
    EXPECT_EQ(object.at("accepted"), false);
    EXPECT_EQ(object.at("reason"), "dff");
    EXPECT_EQ(object.at("cause"), "dff-compressed");

    const RunResult converted =
        RunCli({"convert", "--json", "--output-dir", outDir.string(), source.string()});
    EXPECT_EQ(converted.exitStatus, 1);
    const json outcome = json::parse(converted.out).at(0);
    EXPECT_EQ(outcome.at("converted"), false);
    EXPECT_EQ(outcome.at("cause"), "dff-compressed");
    EXPECT_EQ(outcome.at("reason"),
              "the sound data is DST compressed, which this program does not decode");
    EXPECT_FALSE(fs::exists(outDir / "d.dsf"));
}

// A whole DFF becomes <base>.dsf, an edit master <base>/NN <text>.dsf, as the library writes
// them, with or without --gapless; the source is left as it was.
TEST_F(DffTest, ConvertWritesTheLibrarysDsfFilesInTheOutputFolder) {
    struct Case {
        std::string name;
        dsftest::DffFixture fixture;
        std::vector<std::string> flags;
        std::vector<fs::path> outputs;
    };
    const Case cases[] = {
        {"whole", StereoDff(), {}, {"whole.dsf"}},
        {"whole", StereoDff(), {"--padding-only"}, {"whole.dsf"}},
        {"master", EditMaster(), {}, {"master/01 Intro.dsf", "master/02 Song.dsf"}},
        {"master", EditMaster(), {"--gapless"}, {"master/01 Intro.dsf", "master/02 Song.dsf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + testing::PrintToString(c.flags));
        fs::remove_all(outDir);
        const fs::path source = album / (c.name + ".dff");
        const dsftest::Bytes original = WriteBytes(source, dsftest::BuildDff(c.fixture));
        std::vector<std::string> args = {"convert", "--json", "--output-dir", outDir.string()};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back(source.string());

        const RunResult result = RunCli(args);

        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const json report = json::parse(result.out);
        ASSERT_EQ(report.size(), c.outputs.size()) << report.dump(2);
        const std::map<fs::path, dsftest::Bytes> expected =
            LibraryOutput(source, c.flags == std::vector<std::string>{"--gapless"});
        ASSERT_EQ(expected.size(), c.outputs.size());
        for (std::size_t i = 0; i < c.outputs.size(); ++i) {
            const fs::path output = outDir / c.outputs[i];
            EXPECT_EQ(report[i].at("source"), source.string());
            EXPECT_EQ(report[i].at("output"), output.string());
            EXPECT_EQ(report[i].at("converted"), true);
            EXPECT_EQ(report[i].at("changedBytes"), 0);
            ASSERT_TRUE(fs::exists(output));
            // The library writes the tracks into the folder it is given.
            EXPECT_EQ(dsftest::ReadFile(output), expected.at(c.outputs[i].filename()));
        }
        EXPECT_EQ(dsftest::ReadFile(source), original);
    }
}

// Without --json each track is told by the DSF file it was written as.
TEST_F(DffTest, TheTextReportNamesEachDsfWritten) {
    const fs::path source = album / "master.dff";
    WriteBytes(source, dsftest::BuildDff(EditMaster()));

    const RunResult result = RunCli({"convert", "--output-dir", outDir.string(), source.string()});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err,
              Told(source, "written as " + (outDir / "master" / "01 Intro.dsf").string()) +
                  Told(source, "written as " + (outDir / "master" / "02 Song.dsf").string()) +
                  "2 converted\n");
}

// Joined at blocks or cut at the marks, the tracks differ: the run passes --gapless on.
TEST_F(DffTest, GaplessJoinsTheEditMastersTracksAtTheirBlocks) {
    const fs::path source = album / "master.dff";
    WriteBytes(source, dsftest::BuildDff(EditMaster()));
    EXPECT_NE(LibraryOutput(source, true), LibraryOutput(source, false));
}

TEST_F(DffTest, AnExistingDsfIsReplacedOnlyWhenAsked) {
    const fs::path source = album / "b.dff";
    WriteBytes(source, dsftest::BuildDff(StereoDff()));
    const fs::path output = outDir / "b.dsf";
    const dsftest::Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    struct Case {
        std::string flag;
        bool replaced;
    };
    for (const Case& c : {Case{"--no", false}, Case{"--yes", true}}) {
        SCOPED_TRACE(c.flag);
        WriteBytes(output, earlier);

        const RunResult result =
            RunCli({"convert", "--json", c.flag, "--output-dir", outDir.string(), source.string()});

        EXPECT_EQ(result.exitStatus, c.replaced ? 0 : 1) << result.err;
        const json object = json::parse(result.out).at(0);
        EXPECT_EQ(object.at("converted"), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(dsftest::ReadFile(output), LibraryOutput(source, false).at("b.dsf"));
        } else {
            EXPECT_EQ(dsftest::ReadFile(output), earlier);
        }
        EXPECT_EQ(FilesIn(outDir), std::vector<fs::path>{output});
    }
}

// A DFF beside a DSF of its name, converted into their own folder in one run: the DFF's DSF
// would take the place of a source of the run, which no answer allows.
TEST_F(DffTest, ADffsDsfNeverTakesThePlaceOfASourceOfTheRun) {
    WriteBytes(album / "b.dff", dsftest::BuildDff(StereoDff()));
    const BlockedTrack blocks{2, 4096, 4096 + 1000, 2};
    const dsftest::Bytes dsf = WriteBytes(album / "b.dsf", dsftest::BuildDsf(blocks.Fixture()));

    const RunResult result =
        RunCli({"convert", "--json", "--yes", "--output-dir", album.string(), album.string()});

    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_TRUE(dsftest::ReadFile(album / "b.dsf") == dsf);
    bool refused = false;
    for (const json& object : json::parse(result.out)) {
        refused = refused || (object.contains("cause") && object.at("cause") == "output-is-source");
    }
    EXPECT_TRUE(refused) << result.out;
    EXPECT_TRUE(fs::exists(album / "b_Hushtail.dsf"));
}

// In place a DFF is refused and left as it is, beside DSF files that are repaired.
TEST_F(DffTest, InPlaceRefusesADffAndLeavesItAsItIs) {
    const fs::path source = album / "b.dff";
    const dsftest::Bytes original = WriteBytes(source, dsftest::BuildDff(StereoDff()));
    WriteTrack(album / "a.dsf", 20000, 300);
    for (const std::vector<std::string>& flags :
         {std::vector<std::string>{"--in-place"},
          std::vector<std::string>{"--in-place", "--gapless"}}) {
        SCOPED_TRACE(testing::PrintToString(flags));
        std::vector<std::string> args = {"convert", "--json"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back(album.string());
        const fs::file_time_type modified = fs::last_write_time(source);

        const RunResult result = RunCli(args);

        EXPECT_EQ(result.exitStatus, 1);
        const auto bySource = ObjectsBy(json::parse(result.out), "source");
        const json& refused = bySource.at(source.string());
        EXPECT_EQ(refused.at("converted"), false);
        EXPECT_EQ(refused.at("cause"), "dff-in-place");
        EXPECT_EQ(refused.at("reason"), "a DFF file is converted to a copy, never in place");
        EXPECT_EQ(bySource.count((album / "a.dsf").string()), 1u);
        EXPECT_EQ(dsftest::ReadFile(source), original);
        EXPECT_EQ(fs::last_write_time(source), modified);
        EXPECT_EQ(FilesIn(album), (std::vector<fs::path>{album / "a.dsf", source}));
    }
}

}  // namespace
}  // namespace clitest
