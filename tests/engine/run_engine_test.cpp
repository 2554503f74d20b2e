// The run engine's events, as a recording sink sees them: what each kind of run tells, in
// which order, with which verdicts and tags, and where a stop ends it. The words people read
// are tested where they are made (tests/cli, tests/desktop); the golden matrix holds whole
// runs as each front end tells them.
#include "run_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "album_fixture.h"
#include "dff_writer.h"
#include "dsf_writer.h"
#include "held_elsewhere.h"
#include "join_journal.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;
using hushtail::engine::Verdict;
namespace engine = hushtail::engine;

// Every event as a line, and the file events whole.
class RecordingSink : public engine::RunSink {
  public:
    void Refused(const engine::RefusalEvent& event) override {
        lines.push_back("refused " + Name(event.inspection->path));
        rejections.push_back(event.inspection->rejection);
    }
    void Step(const engine::StepEvent& event) override {
        lines.push_back(std::string(event.album ? "album step " : "step ") + Name(event.subject) +
                        " " + std::to_string(event.number) + "/" + std::to_string(event.total));
    }
    void AlbumBegins(const engine::AlbumEvent& event) override {
        lines.push_back("album " + Name(event.folder));
    }
    void AlbumNotJoined(const engine::AlbumNotJoinedEvent& event) override {
        notJoined.push_back(event.cause);
        lines.push_back("not joined " + Name(event.folder));
    }
    void FileDone(const engine::FileDoneEvent& event) override {
        lines.push_back("done " + Name(event.path));
        files.push_back(event);
        // What the event points to lives only as long as the call.
        formats.push_back(event.inspection != nullptr ? std::optional(event.inspection->format)
                                                      : std::nullopt);
        if (stopAfter && files.size() == *stopAfter) {
            stop.request_stop();
        }
    }
    void AlbumDone(const engine::AlbumEvent& event) override {
        lines.push_back("album done " + Name(event.folder) + " " + std::to_string(event.written) +
                        "/" + std::to_string(event.tracks));
    }
    void RunEnded(const engine::RunTally& ended) override {
        lines.push_back("end");
        tally = ended;
    }

    static std::string Name(const fs::path& path) { return path.filename().string(); }

    std::vector<std::string> lines;
    std::vector<engine::FileDoneEvent> files;
    std::vector<std::optional<dsf::FileFormat>> formats;
    std::vector<std::optional<dsf::JoinCause>> notJoined;
    std::vector<std::optional<dsf::RejectReason>> rejections;  // as the refusals told them
    engine::RunTally tally;
    std::optional<std::size_t> stopAfter;
    std::stop_source stop;
};

std::vector<Verdict> VerdictsOf(const RecordingSink& sink) {
    std::vector<Verdict> verdicts;
    for (const engine::FileDoneEvent& file : sink.files) {
        verdicts.push_back(file.verdict);
    }
    return verdicts;
}

class RunEngineTest : public testing::Test {
  protected:
    RunEngineTest() {
        fs::create_directories(lib);
        dsftest::WriteFile(lib / "a.dsf", dsftest::BuildDsf(dsftest::TrackOfAlbum(3000, 1)));
        dsftest::WriteFile(lib / "b.txt.dsf", Bytes{'n', 'o', 't', ' ', 'd', 's', 'f'});
        dsftest::WriteFile(lib / "c.dsf", dsftest::BuildDsf(dsftest::TrackOfAlbum(5000, 2)));
    }

    engine::RunRequest Request(std::vector<engine::RunItem> items) {
        engine::RunRequest request;
        request.items = std::move(items);
        request.outputFolder = dir / "out";
        request.stop = sink.stop.get_token();
        return request;
    }

    dsftest::TempDir dir;
    const fs::path lib = dir / "lib";
    RecordingSink sink;
};

// A search tells every refusal before the first copy, then each file in its turn; a file found
// in a folder carries the folder's tag.
TEST_F(RunEngineTest, CopiesOfASearchTellTheRefusalsFirstThenEachFileInOrder) {
    engine::RunRequest request = Request({{lib, 7}});
    request.search = true;

    engine::RunConversion(request, sink);

    const std::vector<std::string> expected = {
        "refused b.txt.dsf", "step a.dsf 1/2", "done a.dsf", "done b.txt.dsf",
        "step c.dsf 2/2",    "done c.dsf",     "end",
    };
    EXPECT_EQ(sink.lines, expected);
    EXPECT_EQ(VerdictsOf(sink),
              (std::vector<Verdict>{Verdict::kConverted, Verdict::kRefused, Verdict::kConverted}));
    for (const engine::FileDoneEvent& file : sink.files) {
        EXPECT_EQ(file.item->tag, 7u);
        ASSERT_NE(file.inspection, nullptr);
    }
    EXPECT_EQ(sink.tally.Of(Verdict::kConverted), 2u);
    EXPECT_FALSE(sink.tally.allConverted);
    EXPECT_TRUE(fs::exists(dir / "out" / "c_Hushtail.dsf"));
}

// Repairs run while the search goes on: the count is not known, and a refusal is told in its
// turn.
TEST_F(RunEngineTest, RepairsOfASearchAreToldInTurnWithoutACount) {
    engine::RunRequest request = Request({{lib / "c.dsf", 1}, {lib / "b.txt.dsf", 2}});
    request.search = true;
    request.inPlace = true;

    engine::RunConversion(request, sink);

    const std::vector<std::string> expected = {
        "step c.dsf 1/0",    "done c.dsf",     "step b.txt.dsf 2/0",
        "refused b.txt.dsf", "done b.txt.dsf", "end",
    };
    EXPECT_EQ(sink.lines, expected);
    EXPECT_EQ(VerdictsOf(sink), (std::vector<Verdict>{Verdict::kRepaired, Verdict::kRefused}));
    EXPECT_EQ(sink.files[0].item->tag, 1u);
    EXPECT_EQ(sink.files[1].item->tag, 2u);
}

// Listed rows are taken as they are, one removed before its turn is passed over, and a stop
// asked during one file's event ends the run before the next.
TEST_F(RunEngineTest, ListedRowsAreTakenInTurnUntilTheRunIsStopped) {
    dsftest::WriteFile(lib / "d.dsf", dsftest::BuildDsf(dsftest::TrackOfAlbum(100, 1)));
    engine::RunRequest request =
        Request({{lib / "a.dsf", 1}, {lib / "c.dsf", 2}, {lib / "d.dsf", 3}, {lib / "a.dsf", 4}});
    request.mode = dsf::SilenceMode::kPaddingOnly;
    request.stillListed = [](const engine::RunItem& item) -> std::optional<fs::path> {
        return item.tag == 2 ? std::nullopt : std::optional(item.path);
    };
    sink.stopAfter = 2;

    engine::RunConversion(request, sink);

    const std::vector<std::string> expected = {"step a.dsf 1/4", "done a.dsf", "step d.dsf 2/4",
                                               "done d.dsf", "end"};
    EXPECT_EQ(sink.lines, expected);
    EXPECT_EQ(sink.files[1].item->tag, 3u);
    EXPECT_EQ(sink.files[0].inspection, nullptr);
}

const albumtest::AlbumShape kAlbum{
    "Engine",
    2,
    1,
    {{2 * albumtest::kBlock + 700}, {albumtest::kBlock + 3000}, {albumtest::kBlock + 5}}};

// An album is joined in its names' order whatever the rows' order, and a folder of one track
// is not joined: its file gets the padding-only copy, with the album's cause.
TEST_F(RunEngineTest, AlbumsAreJoinedInTheirOrderAndOneThatIsNotSaysWhy) {
    const std::vector<fs::path> album = albumtest::WriteAlbum(kAlbum, dir / "album");
    fs::create_directories(dir / "single");
    fs::copy_file(lib / "a.dsf", dir / "single" / "a.dsf");
    engine::RunRequest request =
        Request({{album[2], 3}, {album[0], 1}, {dir / "single" / "a.dsf", 9}, {album[1], 2}});
    request.gapless = true;

    engine::RunConversion(request, sink);

    const std::vector<std::string> expected = {
        "album step album 1/2",
        "album album",
        "done 01.dsf",
        "done 02.dsf",
        "done 03.dsf",
        "album done album 3/3",
        "album step single 2/2",
        "album single",
        "not joined single",
        "step a.dsf 1/1",
        "done a.dsf",
        "album done single 0/1",
        "end",
    };
    EXPECT_EQ(sink.lines, expected);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.files[i].item->tag, i + 1);
        EXPECT_EQ(sink.files[i].verdict, Verdict::kJoined);
        EXPECT_EQ(sink.files[i].joined, true);
        EXPECT_TRUE(sink.files[i].sampleCount.has_value());
    }
    EXPECT_EQ(sink.notJoined,
              (std::vector<std::optional<dsf::JoinCause>>{dsf::JoinCause::kSingleTrack}));
    EXPECT_EQ(sink.files[3].joined, false);
    EXPECT_EQ(sink.files[3].albumCause, dsf::JoinCause::kSingleTrack);
    EXPECT_EQ(sink.files[3].verdict, Verdict::kConverted);  // its padding-only copy
}

// An album another join is working on is left as it stands: no track is repaired one by one.
TEST_F(RunEngineTest, AnAlbumAnotherJoinHoldsIsLeftAsItStands) {
    const std::vector<fs::path> album = albumtest::WriteAlbum(kAlbum, dir / "album");
    std::map<fs::path, Bytes> before;
    for (const fs::path& track : album) {
        before[track] = dsftest::ReadFile(track);
    }
    dsftest::HeldElsewhere other(dir / "album");
    ASSERT_FALSE(other.Held());
    engine::RunRequest request = Request({{album[0]}, {album[1]}, {album[2]}});
    request.gapless = true;
    request.inPlace = true;
    // The join waits its full bound for the other; a test has no need to.
    request.joinLockWait = std::chrono::milliseconds(20);

    engine::RunConversion(request, sink);

    EXPECT_EQ(sink.notJoined, (std::vector<std::optional<dsf::JoinCause>>{dsf::JoinCause::kBusy}));
    ASSERT_EQ(sink.files.size(), album.size());
    for (const engine::FileDoneEvent& file : sink.files) {
        EXPECT_EQ(file.left, engine::LeftBecause::kBusy);
        EXPECT_EQ(file.verdict, Verdict::kFailed);
        EXPECT_TRUE(dsftest::ReadFile(file.path) == before[file.path]);
    }
    EXPECT_FALSE(sink.tally.allConverted);
}

// A join in place that stops at one track: that track tells its failure, the others that the
// join left them, and none is changed.
TEST_F(RunEngineTest, AJoinThatStopsTellsTheTrackAtFaultAndLeavesTheRest) {
    const std::vector<fs::path> album = albumtest::WriteAlbum(kAlbum, dir / "album");
    // A folder where the second track's original is to be kept aside: its replacement fails.
    fs::create_directories(dsf::KeptTrackPathIn(dir / "album", 1) / "in the way");
    engine::RunRequest request = Request({{album[0]}, {album[1]}, {album[2]}});
    request.gapless = true;
    request.inPlace = true;

    engine::RunConversion(request, sink);

    ASSERT_EQ(sink.files.size(), 3u);
    EXPECT_TRUE(sink.files[1].tellsFailure);
    EXPECT_EQ(sink.files[1].left, engine::LeftBecause::kNone);
    for (const std::size_t other : {0, 2}) {
        EXPECT_FALSE(sink.files[other].tellsFailure);
        EXPECT_EQ(sink.files[other].left, engine::LeftBecause::kStoppedJoin);
        EXPECT_EQ(sink.files[other].stoppedAt, album[1]);
    }
}

// An edit master of two tracks, the second starting on a byte halfway through.
Bytes EditMasterDff() {
    dsftest::DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, 10000);
    fixture.marks = {dsftest::MarkAt(0, fixture.sampleRate, "One"),
                     dsftest::MarkAt(5000 * 8, fixture.sampleRate, "Two")};
    return dsftest::BuildDff(fixture);
}

// A DFF beside an album takes no part in its join: the album is joined whole, and the DFF's
// tracks are told after it, one converted file each, under a folder named after it.
TEST_F(RunEngineTest, ADffBesideAnAlbumIsConvertedOnItsOwnTrackByTrack) {
    const std::vector<fs::path> album = albumtest::WriteAlbum(kAlbum, dir / "album");
    dsftest::WriteFile(dir / "album" / "master.dff", EditMasterDff());
    engine::RunRequest request = Request({{dir / "album", 4}});
    request.search = true;
    request.gapless = true;

    engine::RunConversion(request, sink);

    const std::vector<std::string> expected = {
        "album step album 1/1", "album album",
        "done 01.dsf",          "done 02.dsf",
        "done 03.dsf",          "album done album 3/3",
        "step master.dff 1/1",  "done master.dff",
        "done master.dff",      "end",
    };
    EXPECT_EQ(sink.lines, expected);
    ASSERT_EQ(sink.files.size(), 5u);
    const fs::path folder = dir / "out" / "master";
    const fs::path outputs[] = {folder / "01 One.dsf", folder / "02 Two.dsf"};
    for (std::size_t i = 0; i < 2; ++i) {
        const engine::FileDoneEvent& track = sink.files[3 + i];
        EXPECT_EQ(track.verdict, Verdict::kConverted);
        EXPECT_EQ(track.item->tag, 4u);
        EXPECT_EQ(sink.formats[3 + i], dsf::FileFormat::kDff);
        EXPECT_EQ(track.outcome.output, outputs[i]);
        EXPECT_TRUE(fs::exists(outputs[i]));
    }
    EXPECT_EQ(sink.tally.Of(Verdict::kConverted), 2u);
    EXPECT_EQ(sink.tally.Of(Verdict::kJoined), 3u);
}

// In place a DFF is refused before anything is done, and never written.
TEST_F(RunEngineTest, InPlaceADffIsRefusedAndLeftAsItIs) {
    const Bytes dff = EditMasterDff();
    dsftest::WriteFile(lib / "d.dff", dff);
    for (const bool gapless : {false, true}) {
        SCOPED_TRACE(gapless);
        sink = RecordingSink();
        engine::RunRequest request = Request({{lib / "d.dff", 1}});
        request.search = true;
        request.inPlace = true;
        request.gapless = gapless;

        engine::RunConversion(request, sink);

        ASSERT_EQ(sink.files.size(), 1u);
        EXPECT_EQ(sink.files[0].verdict, Verdict::kRefused);
        EXPECT_EQ(sink.rejections,
                  (std::vector<std::optional<dsf::RejectReason>>{dsf::RejectReason::kDffInPlace}));
        EXPECT_EQ(dsftest::ReadFile(lib / "d.dff"), dff);
    }
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
