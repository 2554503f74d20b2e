// dsf-hushtail-cli inspect, run end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

using nlohmann::json;

class InspectTest : public testing::Test {
  protected:
    Workspace work;
};

TEST_F(InspectTest, JsonDescribesAcceptedAndRefusedCandidatesOfAFolder) {
    const fs::path album = work / "album";
    WriteTrack(album / "a.dsf", 10000, 40);
    dsftest::DsfFixture plain;
    plain.sampleRate = 5644800;
    plain.sampleData = dsftest::SampleData(3000);
    WriteBytes(album / "b.dsf", dsftest::BuildDsf(plain));
    WriteBytes(album / "x.dsf.bak", dsftest::BuildDsf(plain));
    WriteBytes(album / "notes.txt", {'h', 'i'});

    const RunResult result = RunCli({"inspect", "--json", album.string()});

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, Line(NotDsf(album / "x.dsf.bak"), kWrongExtension));
    const json report = json::parse(result.out);
    ASSERT_TRUE(report.is_array());
    ASSERT_EQ(report.size(), 3u) << report.dump(2);
    const auto byPath = ObjectsBy(report, "path");
    EXPECT_EQ(byPath.at((album / "a.dsf").string()),
              TrackInfo((album / "a.dsf").string(), "a", 10000, true, true));
    EXPECT_EQ(byPath.at((album / "b.dsf").string()),
              TrackInfo((album / "b.dsf").string(), "b", 3000, false, false, 5644800));
    // Refused for its name before its content was looked at.
    EXPECT_EQ(byPath.at((album / "x.dsf.bak").string()),
              RefusedInfo(album / "x.dsf.bak", "x.dsf", "extension"));
}

// Scripts read the report as JSON, and people and diffs as text: each object by itself
// one step in, its members by key one a line, arrays of words one a line and an empty one as
// [], names with their escapes and their own characters as they are.
TEST_F(InspectTest, JsonIsLaidOutMemberByMemberInKeyOrder) {
    const fs::path album = work / "album";
    WriteBytes(album / "a\t\"\\曲.dsf", WithWrongTotalSize(PaddedFile()));
    WriteBytes(album / "b.dsf", {'h', 'i'});

    const RunResult result = RunCli({"inspect", "--json", album.string()});

    const std::string folder = album.string();
    EXPECT_EQ(result.out,
              "[\n"
              "  {\n"
              "    \"accepted\": true,\n"
              "    \"cause\": null,\n"
              "    \"channels\": 2,\n"
              "    \"format\": \"dsf\",\n"
              "    \"id3Tag\": true,\n"
              "    \"name\": \"a\\t\\\"\\\\曲\",\n"
              "    \"padding\": \"zero\",\n"
              "    \"paddingBytes\": 3192,\n"
              "    \"path\": \"" +
                  folder +
                  "/a\\t\\\"\\\\曲.dsf\",\n"
                  "    \"problems\": [\n"
                  "      \"file-size\"\n"
                  "    ],\n"
                  "    \"reason\": null,\n"
                  "    \"sampleCount\": 40000,\n"
                  "    \"sampleRate\": 2822400,\n"
                  "    \"zeroFill\": true\n"
                  "  },\n"
                  "  {\n"
                  "    \"accepted\": false,\n"
                  "    \"cause\": \"not-dsf\",\n"
                  "    \"channels\": null,\n"
                  "    \"format\": \"dsf\",\n"
                  "    \"id3Tag\": null,\n"
                  "    \"name\": \"b\",\n"
                  "    \"padding\": \"unknown\",\n"
                  "    \"paddingBytes\": null,\n"
                  "    \"path\": \"" +
                  folder +
                  "/b.dsf\",\n"
                  "    \"problems\": [],\n"
                  "    \"reason\": \"not-dsf\",\n"
                  "    \"sampleCount\": null,\n"
                  "    \"sampleRate\": null,\n"
                  "    \"zeroFill\": null\n"
                  "  }\n"
                  "]\n");
}

TEST_F(InspectTest, FileNamedSeveralWaysGivesOneObject) {
    const fs::path track = work / "album/a.dsf";
    WriteTrack(track, 9000, 0);

    // Relative names are completed from the working folder, "." included.
    const RunResult result = RunCli({"inspect", "--json", track.string(), "a.dsf", ".",
                                     (work / "album").string(), "../album/a.dsf"},
                                    InFolder(work / "album"));

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    const json report = json::parse(result.out);
    ASSERT_EQ(report.size(), 1u) << report.dump(2);
    EXPECT_EQ(report[0], TrackInfo(track.string(), "a", 9000, false, true));
}

TEST_F(InspectTest, CandidatesInArgumentOrderAndExitStatusPerRefusal) {
    const fs::path good = work / "good.dsf";
    WriteTrack(good, 4000, 4000);
    const fs::path missing = work / "missing.dsf";
    const fs::path text = work / "readme.txt";
    WriteBytes(text, {'x'});

    // A named file is a candidate whatever its name, unlike a file found in a folder.
    const RunResult result =
        RunCli({"inspect", "--json", missing.string(), good.string(), text.string()});

    EXPECT_EQ(result.exitStatus, 1);
    // A missing file is reported as unreadable, not as the wrong kind of file.
    EXPECT_EQ(result.err,
              Line(CannotRead(missing), kNoSuchFile) + Line(NotDsf(text), kWrongExtension));
    const json report = json::parse(result.out);
    ASSERT_EQ(report.size(), 3u) << report.dump(2);
    EXPECT_EQ(report[0], RefusedInfo(missing, "missing", "unreadable"));
    EXPECT_EQ(report[1], TrackInfo(good.string(), "good", 4000, true, true));
    EXPECT_EQ(report[2], RefusedInfo(text, "readme", "extension"));
}

// The typed facts of an inspect --json object, from sampleRate to problems. None of the files
// below has padding the diagnosis can find (the blocked one's blocks are not 4096 bytes), nor a
// fault it can see.
json Facts(const json& sampleRate, const json& zeroFill, const json& id3Tag, const json& channels,
           const json& sampleCount, const json& paddingBytes) {
    return {{"sampleRate", sampleRate},     {"zeroFill", zeroFill}, {"id3Tag", id3Tag},
            {"channels", channels},         {"format", "dsf"},      {"sampleCount", sampleCount},
            {"paddingBytes", paddingBytes}, {"padding", "unknown"}, {"problems", json::array()}};
}

const json kNoFacts = Facts(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

enum class Made { kFile, kNothing, kFifo };

struct ReasonCase {
    std::string fileName;
    Made made;
    dsftest::Bytes bytes;  // the file's content when made a file
    json reason;           // the JSON word, null when accepted
    json facts;
    std::string why;  // the reason on standard error, empty when accepted
};

// Three channels of 256-byte blocks in four groups; 7995 samples take 1000 bytes a channel
// (the last byte partly), which leave 4 * 256 - 1000 = 24 bytes of padding.
dsftest::Bytes BlockedFile() {
    const BlockedTrack track{3, 256, 1000, 4};
    dsftest::DsfFixture fixture = track.Fixture();
    fixture.sampleRate = 5644800;
    fixture.sampleCount = 7995;
    return dsftest::BuildDsf(fixture);
}

dsftest::Bytes AtRate(std::uint32_t sampleRate) {
    dsftest::DsfFixture fixture;
    fixture.sampleRate = sampleRate;
    fixture.sampleData = dsftest::SampleData(9000);
    return dsftest::BuildDsf(fixture);
}

// Both chunks are there, but the data chunk's size cannot hold even its own header.
dsftest::Bytes DataChunkTooSmall() {
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::SampleData(9000);
    fixture.dataChunkSize = 11;
    return dsftest::BuildDsf(fixture);
}

// A track whose sample count ends a block before its audio does: the last block is no padding.
dsftest::Bytes AudioAfterTheCount() {
    const BlockedTrack track{2, 4096, 2 * 4096, 2};
    dsftest::DsfFixture fixture = track.Fixture();
    fixture.sampleCount = 4096 * 8;
    return dsftest::BuildDsf(fixture);
}

// The data chunk claims 9000 bytes of samples; the file ends after 1000 of them.
dsftest::Bytes CutShort() {
    dsftest::Bytes file = AtRate(2822400);
    file.resize(dsftest::kSampleDataOffset + 1000);
    return file;
}

TEST_F(InspectTest, JsonGivesTheReasonOfEachRefusalAndTypedFacts) {
    const ReasonCase cases[] = {
        {"blocked.dsf", Made::kFile, BlockedFile(), nullptr,
         Facts(5644800, true, true, 3, 7995, 24), ""},
        {"missing.dsf", Made::kNothing, {}, "unreadable", kNoFacts, kNoSuchFile},
        // Never opened, so it cannot block the run.
        {"pipe.dsf", Made::kFifo, {}, "unreadable", kNoFacts, kNotRegular},
        // A good DSF file under the wrong name: its content is not looked at.
        {"track.wav", Made::kFile, AtRate(2822400), "extension", kNoFacts, kWrongExtension},
        {"text.dsf", Made::kFile, {'n', 'o', 't', 'e', 's'}, "not-dsf", kNoFacts, kNoChunks},
        {"cd.dsf", Made::kFile, AtRate(44100), "sample-rate",
         Facts(44100, nullptr, nullptr, 2, 36000, nullptr), UnsupportedRate(44100)},
        {"cut.dsf", Made::kFile, CutShort(), "truncated",
         Facts(2822400, nullptr, nullptr, 2, 36000, nullptr), kCutShort},
        {"small.dsf", Made::kFile, DataChunkTooSmall(), "data-size-too-small",
         Facts(2822400, nullptr, nullptr, 2, 36000, nullptr), kDataChunkTooSmall},
    };
    std::vector<std::string> args = {"inspect", "--json"};
    json expected = json::array();
    std::string expectedErr;
    for (const ReasonCase& c : cases) {
        const fs::path path = work / c.fileName;
        if (c.made == Made::kFile) {
            WriteBytes(path, c.bytes);
        } else if (c.made == Made::kFifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
        }
        args.push_back(path.string());
        json object = {{"path", path.string()},
                       {"name", fs::path(c.fileName).stem().string()},
                       {"accepted", c.reason.is_null()},
                       {"reason", c.reason},
                       // A refusal's cause is its reason; the blocked file's padding cannot be
                       // found for its block size.
                       {"cause", c.reason.is_null() ? json("block-size") : c.reason}};
        object.update(c.facts);
        expected.push_back(object);
        if (!c.reason.is_null()) {
            const std::string message = c.reason == "unreadable" ? CannotRead(path) : NotDsf(path);
            expectedErr += Line(message, c.why);
        }
    }

    const RunResult result = RunCli(args);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, expectedErr);
    const json report = json::parse(result.out);
    ASSERT_EQ(report.size(), std::size(cases)) << report.dump(2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fileName);
        EXPECT_EQ(report[i], expected[i]);
    }
}

struct DiagnosisCase {
    std::string fileName;
    dsftest::Bytes bytes;
    json padding;   // the JSON word
    json problems;  // the JSON words
    std::string paddingCell;
    std::string problemsCell;
};

// Whether a repair would change the file and which faults its writer made: the same facts in
// the JSON and in the table's last two columns.
TEST_F(InspectTest, PaddingAndTheWritersFaultsAreReportedInJsonAndTable) {
    const DiagnosisCase cases[] = {
        {"clean.dsf", PaddedFile(), "zero", json::array(), "zeros", "-"},
        {"silent.dsf", PaddingSilenced(PaddedFile(), kPaddedTrack), "silent", json::array(),
         "silent", "-"},
        {"full.dsf", dsftest::BuildDsf(kFullTrack.Fixture()), "none", json::array(), "none", "-"},
        {"data-size.dsf", DataSizeWithoutHeader(), "zero", {"data-size"}, "zeros", "data size"},
        {"file-size.dsf",
         WithWrongTotalSize(PaddedFile()),
         "zero",
         {"file-size"},
         "zeros",
         "file size"},
        {"both.dsf",
         WithWrongTotalSize(DataSizeWithoutHeader()),
         "zero",
         {"file-size", "data-size"},
         "zeros",
         "file size, data size"},
        {"zero-run.dsf", ZeroRunFile(), "zero", {"zero-run"}, "zeros", "zero run"},
        {"partial.dsf", dsftest::BuildDsf(dsftest::SampleData(9000)), "unknown", json::array(),
         "unknown", kNotWholeBlocks},
        {"audio-after.dsf", AudioAfterTheCount(), "unknown", json::array(), "unknown",
         kAudioAfterCount},
        // Refused, so not diagnosed, and not in the table.
        {"refused.txt", PaddedFile(), "unknown", json::array(), "", ""},
    };
    std::vector<std::string> paths;
    for (const DiagnosisCase& c : cases) {
        WriteBytes(work / c.fileName, c.bytes);
        paths.push_back((work / c.fileName).string());
    }
    std::vector<std::string> args = {"inspect", "--json"};
    args.insert(args.end(), paths.begin(), paths.end());

    const RunResult jsonRun = RunCli(args);
    args.erase(args.begin() + 1);
    const RunResult tableRun = RunCli(args);

    EXPECT_EQ(jsonRun.exitStatus, 1);
    const json report = json::parse(jsonRun.out);
    ASSERT_EQ(report.size(), std::size(cases)) << report.dump(2);
    // The widest cell of the padding column is its header, Padding, and "unknown".
    constexpr std::size_t kPaddingWidth = 7;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const DiagnosisCase& c = cases[i];
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(report[i].at("padding"), c.padding);
        EXPECT_EQ(report[i].at("problems"), c.problems);
        const auto lineAt = tableRun.out.find(paths[i] + " ");
        ASSERT_EQ(lineAt == std::string::npos, c.paddingCell.empty()) << tableRun.out;
        if (lineAt != std::string::npos) {
            const std::string line =
                tableRun.out.substr(lineAt, tableRun.out.find('\n', lineAt) - lineAt);
            EXPECT_TRUE(line.ends_with(
                "  " + Cell(c.paddingCell, c.paddingCell.size(), kPaddingWidth) + c.problemsCell))
                << line;
        }
    }
}

// An album folder comes out as a file manager lists it by name, whatever order the disk
// keeps its entries in: numbers by value, case ignored, each disc folder where it falls.
TEST_F(InspectTest, FolderIsListedInFileManagerOrder) {
    const fs::path album = work / "Album";
    const std::vector<std::string> expected = {
        "01 Intro.dsf",       "2 Theme.dsf", "Disc 2/track9.dsf", "Disc 2/track10.dsf",
        "Disc 10/track1.dsf", "encore.dsf",  "Finale.dsf",        "track 11 (live).dsf",
    };
    for (auto name = expected.rbegin(); name != expected.rend(); ++name) {
        WriteTrack(album / *name, 3000, 10);
    }

    const RunResult result = RunCli({"inspect", "--json", album.string()});

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> listed;
    for (const auto& object : json::parse(result.out)) {
        listed.push_back(
            fs::path(object.at("path").get<std::string>()).lexically_relative(album).string());
    }
    EXPECT_EQ(listed, expected);
}

TEST_F(InspectTest, FolderWithoutCandidatesGivesAnEmptyArray) {
    WriteBytes(work / "empty/cover.jpg", {1, 2, 3});

    const RunResult result = RunCli({"inspect", "--json", (work / "empty").string()});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(json::parse(result.out), json::array());
}

TEST_F(InspectTest, TableListsAcceptedFilesInColumnsAlignedByDisplayWidth) {
    const auto [song, track] = WriteWidthTracks(work.root());
    const fs::path refused = work / "x.txt";
    WriteBytes(refused, {'x'});

    const RunResult result = RunCli({"inspect", song.string(), refused.string(), track.string()});

    // Widest cells: File name 9, Sampling rate 13, Zero fill 9, ID3 tag 7 columns, the track's
    // path, Padding 7 columns; the song's path is 6 columns narrower ("曲" takes two columns in
    // three bytes). Neither file is a whole number of blocks, so their padding is unknown, and
    // they say why.
    const std::size_t pathWidth = track.string().size();
    ASSERT_GT(pathWidth, 9u);
    const std::string expected =
        Cell("File name", 9, 9) + Cell("Sampling rate", 13, 13) + Cell("Zero fill", 9, 9) +
        Cell("ID3 tag", 7, 7) + Cell("File path", 9, pathWidth) + Cell("Padding", 7, 7) +
        "Problems\n" + Cell("曲", 2, 9) + Cell("2822400", 7, 13) + Cell("yes", 3, 9) +
        Cell("yes", 3, 7) + Cell(song.string(), pathWidth - 6, pathWidth) + Cell("unknown", 7, 7) +
        kNotWholeBlocks + "\n" + Cell("track-01", 8, 9) + Cell("2822400", 7, 13) +
        Cell("no", 2, 9) + Cell("no", 2, 7) + Cell(track.string(), pathWidth, pathWidth) +
        Cell("unknown", 7, 7) + kNotWholeBlocks + "\n";
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, Line(NotDsf(refused), kWrongExtension));
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(InspectTest, NameThatIsNotUtf8IsReportedWithoutFailing) {
    const fs::path track = work / "\xff\xfe.dsf";
    WriteTrack(track, 9000, 0);

    const RunResult json = RunCli({"inspect", "--json", track.string()});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].at("name"), "\uFFFD\uFFFD");
    EXPECT_EQ(report[0].at("path"), (work.root() / "\uFFFD\uFFFD.dsf").string());
    EXPECT_EQ(report[0].at("accepted"), true);

    // The table writes each byte in octal, as ls -b does: the terminal cannot garble it,
    // and pasted into $'...' in a shell it names the file again.
    const RunResult table = RunCli({"inspect", track.string()});
    EXPECT_EQ(table.exitStatus, 0);
    const std::string shown = (work.root() / "\\377\\376.dsf").string();
    EXPECT_NE(table.out.find(shown + "  unknown  "), std::string::npos) << table.out;
}

}  // namespace
}  // namespace clitest
