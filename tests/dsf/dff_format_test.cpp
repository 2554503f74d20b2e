// The DFF reader: the facts of files built in code, each fault of layout it must refuse, DSF's
// channel order for each layout, and the DFF files written by other programs.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dff_format.h"
#include "dff_writer.h"
#include "dsf_writer.h"
#include "regular_file.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;
using dsftest::DffFixture;

dsf::DffRead ReadBytes(const Bytes& bytes) {
    dsftest::TempDir dir;
    const fs::path path = dir / "x.dff";
    dsftest::WriteFile(path, bytes);
    dsf::RegularFile file;
    EXPECT_FALSE(file.Open(path, dsf::RegularFile::Access::kRead));
    return dsf::ReadDff(file);
}

DffFixture Stereo(std::uint64_t bytesPerChannel) {
    DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, bytesPerChannel);
    return fixture;
}

TEST(DffFormatTest, ReadsTheFactsOfAnEditedMaster) {
    DffFixture fixture = Stereo(1001);
    fixture.sampleRate = 5644800;
    fixture.title = "Album";
    fixture.artist = std::string("Artist\0", 7);  // a writer that ends its text with a NUL
    fixture.marks = {dsftest::MarkAt(0, 5644800, "One"),
                     {0, 1, 2, 3, -8, 0, "Two"},
                     {0, 0, 0, 16, 0, 4, "an index"}};
    fixture.id3 = Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
    const Bytes file = dsftest::BuildDff(fixture);

    const dsf::DffRead read = ReadBytes(file);
    ASSERT_TRUE(read.Accepted());
    const dsf::DffFacts& facts = read.facts;
    EXPECT_EQ(facts.sampleRate, 5644800u);
    EXPECT_EQ(facts.channelIds, (std::vector<std::string>{"SLFT", "SRGT"}));
    EXPECT_EQ(facts.compression, dsf::DffCompression::kDsd);
    const std::uint64_t sound = dsftest::OffsetOfChunk(file, "DSD ") + 12;
    EXPECT_EQ(facts.soundData, (dsf::ByteRange{sound, sound + 2002}));
    EXPECT_EQ(facts.BytesPerChannel(), 1001u);
    const std::uint64_t tag = dsftest::OffsetOfChunk(file, "ID3 ") + 12;
    EXPECT_EQ(facts.id3, (dsf::ByteRange{tag, tag + 10}));
    EXPECT_EQ(facts.title, "Album");
    EXPECT_EQ(facts.artist, "Artist");
    ASSERT_EQ(facts.marks.size(), 3u);
    EXPECT_EQ(facts.marks[0].position, 0);
    EXPECT_EQ(facts.marks[0].text, "One");
    // ((0 h x 60 + 1 min) x 60 + 2 s) x rate + 3 samples - 8.
    EXPECT_EQ(facts.marks[1].position, 62 * 5644800 + 3 - 8);
    EXPECT_EQ(facts.marks[1].type, dsf::kDffMarkTrackStart);
    EXPECT_EQ(facts.marks[2].type, 4);
    EXPECT_EQ(facts.marks[2].position, 16);
    EXPECT_EQ(facts.layout, (dsf::DsfChannelLayout{2, {0, 1}}));
}

TEST(DffFormatTest, EveryChunkLiesInsideItsParent) {
    DffFixture fixture = Stereo(33);  // an odd sound chunk, padded
    fixture.title = "odd";
    fixture.marks = {dsftest::MarkAt(8, 2822400, "")};
    const Bytes file = dsftest::BuildDff(fixture);
    const dsf::DffRead read = ReadBytes(file);
    ASSERT_TRUE(read.Accepted());
    std::vector<std::string> ids;
    for (const dsf::DffChunk& chunk : read.facts.chunks) {
        ids.push_back(chunk.id);
        const dsf::ByteRange parent =
            chunk.parent ? read.facts.chunks[*chunk.parent].data : dsf::ByteRange{0, file.size()};
        EXPECT_GE(chunk.begin, parent.begin) << chunk.id;
        EXPECT_EQ(chunk.data.begin, chunk.begin + 12) << chunk.id;
        EXPECT_LE(chunk.data.end, parent.end) << chunk.id;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"FRM8", "FVER", "PROP", "FS  ", "CHNL", "CMPR", "DIIN",
                                             "DITI", "MARK", "DSD "}));
}

TEST(DffFormatTest, ATagAfterTheFormCounts) {
    Bytes file = dsftest::BuildDff(Stereo(8));
    const Bytes tag = dsftest::DffChunk("ID3 ", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0});
    const std::uint64_t at = file.size() + 12;
    file.insert(file.end(), tag.begin(), tag.end());
    const dsf::DffRead read = ReadBytes(file);
    ASSERT_TRUE(read.Accepted());
    EXPECT_EQ(read.facts.id3, (dsf::ByteRange{at, at + 10}));
}

TEST(DffFormatTest, AnId3ChunkWithoutATagIsNoTag) {
    DffFixture fixture = Stereo(8);
    fixture.id3 = Bytes{'n', 'o', 't', ' ', 'a', ' ', 't', 'a', 'g'};
    const dsf::DffRead read = ReadBytes(dsftest::BuildDff(fixture));
    ASSERT_TRUE(read.Accepted());
    EXPECT_FALSE(read.facts.id3);
}

struct Refusal {
    const char* name;
    std::function<Bytes()> file;
    dsf::DffProblem problem;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

Bytes WithChunkSize(DffFixture fixture, std::string_view id, std::uint64_t size) {
    Bytes file = dsftest::BuildDff(fixture);
    dsftest::SetChunkSize(file, dsftest::OffsetOfChunk(file, id), size);
    return file;
}

Bytes WithMark(std::string text, std::uint64_t count) {
    DffFixture fixture = Stereo(8);
    fixture.marks = {dsftest::MarkAt(0, 2822400, std::move(text))};
    Bytes file = dsftest::BuildDff(fixture);
    const std::size_t at = dsftest::OffsetOfChunk(file, "MARK") + 12 + 18;
    for (int i = 0; i < 4; ++i) {
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (24 - 8 * i));
    }
    return file;
}

DffFixture With(const std::function<void(DffFixture&)>& change) {
    DffFixture fixture = Stereo(64);
    change(fixture);
    return fixture;
}

class DffRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(DffRefusalTest, IsRefusedForItsCause) {
    const dsf::DffRead read = ReadBytes(GetParam().file());
    EXPECT_FALSE(read.error) << read.error.message();
    EXPECT_EQ(read.problem, GetParam().problem);
    EXPECT_FALSE(read.Accepted());
}

const std::uint64_t kPast = 1ULL << 40;
using enum dsf::DffProblem;

INSTANTIATE_TEST_SUITE_P(
    Faults, DffRefusalTest,
    testing::Values(
        Refusal{"empty", [] { return Bytes{}; }, kNotDff},
        Refusal{"a DSF file", [] { return dsftest::BuildDsf(dsftest::SampleData(4096)); }, kNotDff},
        Refusal{"form past the file",
                [] {
                    Bytes file = dsftest::BuildDff(Stereo(64));
                    file.resize(file.size() - 1);
                    return file;
                },
                kChunkPastParent},
        Refusal{"form size huge",
                [] {
                    Bytes file = dsftest::BuildDff(Stereo(8));
                    dsftest::SetChunkSize(file, 0, ~0ULL);
                    return file;
                },
                kChunkPastParent},
        Refusal{"properties past the form", [] { return WithChunkSize(Stereo(8), "PROP", kPast); },
                kChunkPastParent},
        // The rate's chunk reaches into the channels' but stays inside the file and the form.
        Refusal{"rate past the properties", [] { return WithChunkSize(Stereo(8), "FS  ", 70); },
                kChunkPastParent},
        Refusal{"sound chunk past the form", [] { return WithChunkSize(Stereo(8), "DSD ", 1000); },
                kChunkPastParent},
        Refusal{
            "text past the master's information",
            [] { return WithChunkSize(With([](DffFixture& f) { f.title = "t"; }), "DITI", 64); },
            kChunkPastParent},
        Refusal{"a header cut short at the form's end",
                [] {
                    Bytes file = dsftest::BuildDff(Stereo(8));
                    file.insert(file.end(), {'C', 'O', 'M', 'T'});
                    dsftest::SetChunkSize(file, 0, file.size() - 12);
                    return file;
                },
                kChunkPastParent},
        Refusal{"no properties",
                [] {
                    Bytes file = dsftest::BuildDff(Stereo(8));
                    const std::size_t at = dsftest::OffsetOfChunk(file, "PROP");
                    std::copy_n("JUNK", 4, file.begin() + static_cast<std::ptrdiff_t>(at));
                    return file;
                },
                kNoProperties},
        Refusal{"no rate",
                [] {
                    Bytes file = dsftest::BuildDff(Stereo(8));
                    const std::size_t at = dsftest::OffsetOfChunk(file, "FS  ");
                    std::copy_n("XX  ", 4, file.begin() + static_cast<std::ptrdiff_t>(at));
                    return file;
                },
                kPropertyMissing},
        Refusal{"channel list shorter than its count",
                [] { return WithChunkSize(Stereo(8), "CHNL", 6); }, kPropertyField},
        Refusal{"no channels",
                [] { return dsftest::BuildDff(With([](DffFixture& f) { f.channelIds = {}; })); },
                kPropertyField},
        Refusal{"DST",
                [] {
                    return dsftest::BuildDff(With([](DffFixture& f) {
                        f.compression = "DST ";
                        f.soundId = "DST ";
                    }));
                },
                kCompressed},
        Refusal{"DST sound without a DSD chunk",
                [] { return dsftest::BuildDff(With([](DffFixture& f) { f.soundId = "DST "; })); },
                kCompressed},
        Refusal{
            "another compression",
            [] { return dsftest::BuildDff(With([](DffFixture& f) { f.compression = "ABCD"; })); },
            kCompressed},
        Refusal{"44.1 kHz",
                [] { return dsftest::BuildDff(With([](DffFixture& f) { f.sampleRate = 44100; })); },
                kSampleRate},
        Refusal{"two lefts",
                [] {
                    return dsftest::BuildDff(With([](DffFixture& f) {
                        f.channelIds = {"SLFT", "MLFT"};
                    }));
                },
                kChannelLayout},
        Refusal{"no sound chunk",
                [] { return dsftest::BuildDff(With([](DffFixture& f) { f.soundId = "COMT"; })); },
                kNoSoundData},
        Refusal{
            "half a frame",
            [] { return dsftest::BuildDff(With([](DffFixture& f) { f.soundData.pop_back(); })); },
            kSoundDataSize},
        Refusal{"marker text past its chunk", [] { return WithMark("abc", 4); }, kMetadataField},
        Refusal{"marker too small",
                [] {
                    DffFixture fixture = Stereo(8);
                    fixture.marks = {{}};
                    Bytes file = dsftest::BuildDff(fixture);
                    // The marker claims 21 bytes, its parent and the form stay as they are.
                    dsftest::SetChunkSize(file, dsftest::OffsetOfChunk(file, "MARK"), 21);
                    return file;
                },
                kMetadataField},
        Refusal{"text too large",
                [] {
                    return dsftest::BuildDff(With([](DffFixture& f) {
                        f.title = std::string(dsf::kMostDffTextBytes + 1, 'x');
                    }));
                },
                kMetadataTooLarge}),
    [](const testing::TestParamInfo<Refusal>& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

struct LayoutCase {
    std::vector<std::string> ids;
    std::optional<dsf::DsfChannelLayout> layout;
};

// DSF's orders: 1 C; 2 L R; 3 L R C; 4 L R LS RS; 5 L R C LFE; 6 L R C LS RS; 7 L R C LFE LS RS.
TEST(DffFormatTest, MapsChannelsToDsfOrder) {
    const std::vector<LayoutCase> cases = {
        {{"C   "}, dsf::DsfChannelLayout{1, {0}}},
        {{"SLFT", "SRGT"}, dsf::DsfChannelLayout{2, {0, 1}}},
        {{"SRGT", "SLFT"}, dsf::DsfChannelLayout{2, {1, 0}}},
        {{"MLFT", "MRGT"}, dsf::DsfChannelLayout{2, {0, 1}}},
        {{"C   ", "MLFT", "MRGT"}, dsf::DsfChannelLayout{3, {1, 2, 0}}},
        {{"MLFT", "MRGT", "LS  ", "RS  "}, dsf::DsfChannelLayout{4, {0, 1, 2, 3}}},
        {{"LFE ", "C   ", "MRGT", "MLFT"}, dsf::DsfChannelLayout{5, {3, 2, 1, 0}}},
        {{"MLFT", "MRGT", "LS  ", "RS  ", "C   "}, dsf::DsfChannelLayout{6, {0, 1, 4, 2, 3}}},
        // The order of DSDIFF's 5.1 edited masters.
        {{"MLFT", "MRGT", "C   ", "LFE ", "LS  ", "RS  "},
         dsf::DsfChannelLayout{7, {0, 1, 2, 3, 4, 5}}},
        {{"MLFT", "MRGT", "LS  ", "RS  ", "C   ", "LFE "},
         dsf::DsfChannelLayout{7, {0, 1, 4, 5, 2, 3}}},
        // None of DSF's layouts.
        {{"SLFT"}, std::nullopt},
        {{"C   ", "LFE "}, std::nullopt},
        {{"MLFT", "MRGT", "LFE "}, std::nullopt},
        {{"MLFT", "MRGT", "C   ", "LS  "}, std::nullopt},
        {{"SLFT", "SRGT", "MLFT", "MRGT"}, std::nullopt},
        {{"SLFT", "SLFT"}, std::nullopt},
        {{"C000", "C001"}, std::nullopt},
        {{"MLFT", "MRGT", "C   ", "LFE ", "LS  ", "RS  ", "C001"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const LayoutCase& layoutCase : cases) {
        std::string shown;
        for (const std::string& id : layoutCase.ids) {
            shown += "[" + id + "]";
        }
        EXPECT_EQ(dsf::DsfLayoutFor(layoutCase.ids), layoutCase.layout) << shown;
    }
}

TEST(DffFormatTest, AStopEndsTheReading) {
    dsftest::TempDir dir;
    dsftest::WriteFile(dir / "x.dff", dsftest::BuildDff(Stereo(8)));
    dsf::RegularFile file;
    ASSERT_FALSE(file.Open(dir / "x.dff", dsf::RegularFile::Access::kRead));
    std::stop_source stop;
    stop.request_stop();
    const dsf::DffRead read = dsf::ReadDff(file, stop.get_token());
    EXPECT_EQ(read.error, std::make_error_code(std::errc::operation_canceled));
    EXPECT_FALSE(read.Accepted());
}

// ---- Files written by other programs ----

const fs::path kRealData = HUSHTAIL_REAL_DATA_DIR;

struct RealDff {
    const char* name;
    std::optional<dsf::DffProblem> problem;
    std::uint32_t rate;
    std::vector<std::string> ids;
    std::uint64_t bytesPerChannel;
    bool id3;
};

void PrintTo(const RealDff& real, std::ostream* out) {
    *out << real.name;
}

class RealDffTest : public testing::TestWithParam<RealDff> {};

// Facts read off the files with a hex viewer.
TEST_P(RealDffTest, ReadsAsItsWriterLaidItOut) {
    const fs::path path = kRealData / GetParam().name;
    if (!fs::exists(path)) {
        GTEST_SKIP() << path << " is absent";
    }
    dsf::RegularFile file;
    ASSERT_FALSE(file.Open(path, dsf::RegularFile::Access::kRead));
    const dsf::DffRead read = dsf::ReadDff(file);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.problem, GetParam().problem);
    EXPECT_EQ(read.facts.sampleRate, GetParam().rate);
    EXPECT_EQ(read.facts.channelIds, GetParam().ids);
    EXPECT_EQ(read.facts.id3.has_value(), GetParam().id3);
    if (!GetParam().problem) {
        EXPECT_EQ(read.facts.BytesPerChannel(), GetParam().bytesPerChannel);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SharedData, RealDffTest,
    testing::Values(
        RealDff{"mutagen-2822400-1ch-0s-silence.dff", std::nullopt, 2822400, {"C   "}, 0, false},
        RealDff{"taglib-empty10ms.dff", std::nullopt, 2822400, {"SLFT", "SRGT"}, 3528, false},
        RealDff{"mutagen-5644800-2ch-s01-silence.dff",
                std::nullopt,
                5644800,
                {"SLFT", "SRGT"},
                7056,
                false},
        // The tag follows the DST chunk inside the form.
        RealDff{"mutagen-5644800-2ch-s01-silence-dst.dff",
                kCompressed,
                5644800,
                {"SLFT", "SRGT"},
                0,
                true}));

}  // namespace
