// dsf-hushtail-cli inspect, run end to end.
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

using nlohmann::json;

json Info(const std::string& fileName, const std::string& sampleRate, const std::string& zeroFill,
          const std::string& id3Tag, const fs::path& filePath, const std::string& status) {
    return {{"fileName", fileName}, {"sampleRate", sampleRate},      {"zeroFill", zeroFill},
            {"id3Tag", id3Tag},     {"filePath", filePath.string()}, {"status", status}};
}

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
    EXPECT_EQ(result.err, NotDsf(album / "x.dsf.bak") + "\n");
    const json report = json::parse(result.out);
    ASSERT_TRUE(report.is_array());
    ASSERT_EQ(report.size(), 3u) << report.dump(2);
    const auto byPath = ObjectsBy(report, "filePath");
    EXPECT_EQ(byPath.at((album / "a.dsf").string()),
              Info("a", "2822400", "有", "有", album / "a.dsf", "1"));
    EXPECT_EQ(byPath.at((album / "b.dsf").string()),
              Info("b", "5644800", "無し", "無し", album / "b.dsf", "1"));
    EXPECT_EQ(byPath.at((album / "x.dsf.bak").string()),
              Info("x.dsf", "", "", "", album / "x.dsf.bak", "2"));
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
    EXPECT_EQ(report[0], Info("a", "2822400", "無し", "有", track, "1"));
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
    EXPECT_EQ(result.err, NotDsf(missing) + "\n" + NotDsf(text) + "\n");
    const json report = json::parse(result.out);
    ASSERT_EQ(report.size(), 3u) << report.dump(2);
    EXPECT_EQ(report[0], Info("missing", "", "", "", missing, "2"));
    EXPECT_EQ(report[1], Info("good", "2822400", "有", "有", good, "1"));
    EXPECT_EQ(report[2], Info("readme", "", "", "", text, "2"));
}

TEST_F(InspectTest, FolderWithoutCandidatesGivesAnEmptyArray) {
    WriteBytes(work / "empty/cover.jpg", {1, 2, 3});

    const RunResult result = RunCli({"inspect", "--json", (work / "empty").string()});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(json::parse(result.out), json::array());
}

// A cell of the expected table: text of a known display width padded to the column's.
std::string Cell(const std::string& text, std::size_t textWidth, std::size_t columnWidth) {
    return text + std::string(columnWidth - textWidth, ' ') + "  ";
}

TEST_F(InspectTest, TableListsAcceptedFilesInColumnsAlignedByDisplayWidth) {
    const fs::path song = work / "曲.dsf";
    WriteTrack(song, 9000, 10);
    const fs::path track = work / "track-01.dsf";
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::SampleData(500);
    WriteBytes(track, dsftest::BuildDsf(fixture));
    const fs::path refused = work / "x.txt";
    WriteBytes(refused, {'x'});

    const RunResult result = RunCli({"inspect", song.string(), refused.string(), track.string()});

    // Widest cells: ファイル名 10, サンプリングレート 18, ゼロフィル 10, ID3タグ 7 columns.
    const std::string expected = Cell("ファイル名", 10, 10) + Cell("サンプリングレート", 18, 18) +
                                 Cell("ゼロフィル", 10, 10) + Cell("ID3タグ", 7, 7) +
                                 "ファイルパス\n" + Cell("曲", 2, 10) + Cell("2822400", 7, 18) +
                                 Cell("有", 2, 10) + Cell("有", 2, 7) + song.string() + "\n" +
                                 Cell("track-01", 8, 10) + Cell("2822400", 7, 18) +
                                 Cell("無し", 4, 10) + Cell("無し", 4, 7) + track.string() + "\n";
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, NotDsf(refused) + "\n");
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(InspectTest, NameThatIsNotUtf8IsReportedWithoutFailing) {
    const fs::path track = work / "\xff\xfe.dsf";
    WriteTrack(track, 9000, 0);

    const RunResult json = RunCli({"inspect", "--json", track.string()});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].at("fileName"), "\uFFFD\uFFFD");
    EXPECT_EQ(report[0].at("filePath"), (work.root() / "\uFFFD\uFFFD.dsf").string());
    EXPECT_EQ(report[0].at("status"), "1");

    // The table keeps the native bytes: pasted back into a shell, they name the file.
    const RunResult table = RunCli({"inspect", track.string()});
    EXPECT_EQ(table.exitStatus, 0);
    EXPECT_NE(table.out.find(track.string() + "\n"), std::string::npos) << table.out;
}

}  // namespace
}  // namespace clitest
