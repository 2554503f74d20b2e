// DSF files made from DFF files: the bits of every byte reversed, the blocks, their silent fill
// and the sample count, DSF's channel order, the tag, an edited master's tracks and their
// gapless joins, the refusals, the replace question, and the files of other programs, checked
// with FFmpeg where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dff_to_dsf.h"
#include "dff_writer.h"
#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "id3_text.h"
#include "outside_judges.h"
#include "recording_prompts.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;
using dsftest::DffFixture;

constexpr std::uint64_t kBlock = 4096;
constexpr std::uint32_t kRate = 2822400;

std::uint64_t LittleEndian(const Bytes& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

// A DSF read at the places its header fixes, independently of the writer.
struct Dsf {
    Bytes file;

    std::uint64_t TotalSize() const { return LittleEndian(file, 12, 8); }
    std::uint64_t MetadataPointer() const { return LittleEndian(file, 20, 8); }
    std::uint64_t ChannelType() const { return LittleEndian(file, 48, 4); }
    std::uint64_t Channels() const { return LittleEndian(file, 52, 4); }
    std::uint64_t Rate() const { return LittleEndian(file, 56, 4); }
    std::uint64_t BitsPerSample() const { return LittleEndian(file, 60, 4); }
    std::uint64_t SampleCount() const { return LittleEndian(file, 64, 8); }
    std::uint64_t BlockSize() const { return LittleEndian(file, 72, 4); }
    std::uint64_t DataEnd() const { return 80 + LittleEndian(file, 84, 8); }
    std::uint64_t Blocks() const { return (DataEnd() - 92) / kBlock / Channels(); }

    // Every block of the channel, in order: its audio, then the fill.
    Bytes Channel(std::uint64_t channel) const {
        Bytes bytes;
        for (std::uint64_t block = 0; block < Blocks(); ++block) {
            const auto at =
                static_cast<std::ptrdiff_t>(92 + (block * Channels() + channel) * kBlock);
            bytes.insert(bytes.end(), file.begin() + at,
                         file.begin() + at + static_cast<std::ptrdiff_t>(kBlock));
        }
        return bytes;
    }
    Bytes Audio(std::uint64_t channel) const {
        Bytes bytes = Channel(channel);
        bytes.resize(static_cast<std::size_t>(SampleCount() / 8));
        return bytes;
    }
    Bytes Tag() const {
        return Bytes(file.begin() + static_cast<std::ptrdiff_t>(DataEnd()), file.end());
    }
};

Dsf ReadDsf(const fs::path& path) {
    return {dsftest::ReadFile(path)};
}

// The DFF's channel with every byte's bits reversed: what its DSF channel must hold.
Bytes ReversedChannel(const Bytes& sound, std::uint32_t channels, std::uint32_t channel) {
    Bytes bytes;
    for (std::size_t i = channel; i < sound.size(); i += channels) {
        bytes.push_back(dsftest::ReversedBits(sound[i]));
    }
    return bytes;
}

bool AllSilence(const Bytes& bytes, std::size_t from) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                       [](std::uint8_t b) { return b == 0x69; });
}

class DffToDsfTest : public testing::Test {
  protected:
    fs::path Source(const Bytes& bytes, const std::string& name = "master.dff") {
        const fs::path path = dir / "src" / name;
        fs::create_directories(path.parent_path());
        dsftest::WriteFile(path, bytes);
        return path;
    }

    std::vector<dsf::ConversionOutcome> Convert(const fs::path& source, bool gapless = true) {
        dsf::DffConversionRequest request;
        request.outputFolder = dir / "out";
        request.replaceExisting = prompts.Question();
        request.gapless = gapless;
        return dsf::ConvertDff(source, request);
    }

    // The one DSF of a file that is not split.
    Dsf ConvertWhole(const DffFixture& fixture) {
        const std::vector<dsf::ConversionOutcome> outcomes = Convert(Source(BuildDff(fixture)));
        EXPECT_EQ(outcomes.size(), 1u);
        EXPECT_TRUE(!outcomes.empty() && outcomes[0].Converted());
        return outcomes.empty() ? Dsf{} : ReadDsf(outcomes[0].output);
    }

    std::vector<std::string> OutputNames() const {
        std::vector<std::string> names;
        if (fs::exists(dir / "out")) {
            for (const fs::directory_entry& entry : fs::directory_iterator(dir / "out")) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    dsftest::TempDir dir;
    dsftest::RecordingPrompts prompts;
};

using dsftest::BuildDff;

TEST_F(DffToDsfTest, ReversesEveryBytesBitsAndFillsTheLastBlockWithSilence) {
    DffFixture fixture;
    fixture.channelIds = {"C   "};
    fixture.soundData = {0x01, 0x0F, 0x69, 0xC2, 0x00, 0xFF};
    const Dsf dsf = ConvertWhole(fixture);
    ASSERT_EQ(dsf.file.size(), 92 + kBlock);
    const Bytes expected = {0x80, 0xF0, 0x96, 0x43, 0x00, 0xFF};
    EXPECT_EQ(dsf.Audio(0), expected);
    EXPECT_TRUE(AllSilence(dsf.Channel(0), 6));
    EXPECT_EQ(dsf.SampleCount(), 48u);
}

TEST_F(DffToDsfTest, WritesTheStandardHeader) {
    DffFixture fixture;
    fixture.sampleRate = 5644800;
    fixture.soundData = dsftest::DffSoundData(2, 5000);
    const Dsf dsf = ConvertWhole(fixture);
    const Bytes& file = dsf.file;
    ASSERT_EQ(file.size(), 92 + 2 * 2 * kBlock);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DSD ");
    EXPECT_EQ(LittleEndian(file, 4, 8), 28u);
    EXPECT_EQ(dsf.TotalSize(), file.size());
    EXPECT_EQ(dsf.MetadataPointer(), 0u);
    EXPECT_EQ(std::string(file.begin() + 28, file.begin() + 32), "fmt ");
    EXPECT_EQ(LittleEndian(file, 32, 8), 52u);
    EXPECT_EQ(LittleEndian(file, 40, 4), 1u);  // format version
    EXPECT_EQ(LittleEndian(file, 44, 4), 0u);  // DSD raw
    EXPECT_EQ(dsf.ChannelType(), 2u);
    EXPECT_EQ(dsf.Channels(), 2u);
    EXPECT_EQ(dsf.Rate(), 5644800u);
    EXPECT_EQ(dsf.BitsPerSample(), 1u);
    EXPECT_EQ(dsf.SampleCount(), 5000u * 8);
    EXPECT_EQ(dsf.BlockSize(), kBlock);
    EXPECT_EQ(LittleEndian(file, 76, 4), 0u);
    EXPECT_EQ(std::string(file.begin() + 80, file.begin() + 84), "data");
    EXPECT_EQ(dsf.DataEnd(), file.size());
    for (std::uint32_t channel = 0; channel < 2; ++channel) {
        EXPECT_EQ(dsf.Audio(channel), ReversedChannel(fixture.soundData, 2, channel));
        EXPECT_TRUE(AllSilence(dsf.Channel(channel), 5000));
    }
}

TEST_F(DffToDsfTest, AudioOfWholeBlocksHasNoFill) {
    DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, 2 * kBlock);
    const Dsf dsf = ConvertWhole(fixture);
    EXPECT_EQ(dsf.Blocks(), 2u);
    EXPECT_EQ(dsf.Channel(1), ReversedChannel(fixture.soundData, 2, 1));
}

TEST_F(DffToDsfTest, EmptySoundDataMakesADsfWithoutBlocks) {
    DffFixture fixture;
    const Dsf dsf = ConvertWhole(fixture);
    EXPECT_EQ(dsf.file.size(), 92u);
    EXPECT_EQ(dsf.SampleCount(), 0u);
    EXPECT_EQ(dsf.DataEnd(), 92u);
}

struct Order {
    std::vector<std::string> ids;
    std::uint32_t channelType;
    std::vector<std::uint32_t> fromDffChannel;  // for each DSF channel in DSF's order
};

// DSF: 1 C; 2 L R; 3 L R C; 4 L R LS RS; 5 L R C LFE; 6 L R C LS RS; 7 L R C LFE LS RS.
TEST_F(DffToDsfTest, PutsTheChannelsInDsfOrder) {
    const std::vector<Order> orders = {
        {{"C   "}, 1, {0}},
        {{"SRGT", "SLFT"}, 2, {1, 0}},
        {{"C   ", "MRGT", "MLFT"}, 3, {2, 1, 0}},
        {{"RS  ", "LS  ", "MLFT", "MRGT"}, 4, {2, 3, 1, 0}},
        {{"MLFT", "LFE ", "MRGT", "C   "}, 5, {0, 2, 3, 1}},
        {{"LS  ", "RS  ", "C   ", "MLFT", "MRGT"}, 6, {3, 4, 2, 0, 1}},
        {{"MLFT", "MRGT", "C   ", "LFE ", "LS  ", "RS  "}, 7, {0, 1, 2, 3, 4, 5}},
        {{"RS  ", "LS  ", "LFE ", "C   ", "MRGT", "MLFT"}, 7, {5, 4, 3, 2, 1, 0}},
    };
    int file = 0;
    for (const Order& order : orders) {
        SCOPED_TRACE(order.ids.front() + "... of " + std::to_string(order.ids.size()));
        const auto channels = static_cast<std::uint32_t>(order.ids.size());
        DffFixture fixture;
        fixture.channelIds = order.ids;
        fixture.soundData = dsftest::DffSoundData(channels, kBlock + 100);
        const std::vector<dsf::ConversionOutcome> outcomes =
            Convert(Source(BuildDff(fixture), "layout" + std::to_string(file++) + ".dff"));
        ASSERT_EQ(outcomes.size(), 1u);
        ASSERT_TRUE(outcomes[0].Converted());
        const Dsf dsf = ReadDsf(outcomes[0].output);
        EXPECT_EQ(dsf.ChannelType(), order.channelType);
        ASSERT_EQ(dsf.Channels(), channels);
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            EXPECT_EQ(dsf.Audio(channel),
                      ReversedChannel(fixture.soundData, channels, order.fromDffChannel[channel]))
                << "DSF channel " << channel;
            EXPECT_TRUE(AllSilence(dsf.Channel(channel), kBlock + 100));
        }
    }
}

// ---- The tag ----

TEST_F(DffToDsfTest, CopiesTheId3ChunkByteForByte) {
    DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, 100);
    fixture.title = "not used: the tag is";
    // Longer than one piece of the copy, and odd, so that its chunk is padded.
    Bytes tag = {'I', 'D', '3', 4, 0, 0, 0, 0x04, 0x22, 0x61};
    for (std::size_t i = tag.size(); i < 70001; ++i) {
        tag.push_back(static_cast<std::uint8_t>(i * 13));
    }
    fixture.id3 = tag;
    const Dsf dsf = ConvertWhole(fixture);
    EXPECT_EQ(dsf.Tag(), tag);
    EXPECT_EQ(dsf.MetadataPointer(), 92 + 2 * kBlock);
    EXPECT_EQ(dsf.TotalSize(), dsf.file.size());
}

// A text frame as ID3v2.4 writes it: the identifier, a synchsafe size, no flags, UTF-8.
Bytes Frame(const std::string& id, const std::string& text) {
    Bytes frame(id.begin(), id.end());
    const std::size_t size = text.size() + 1;
    frame.insert(frame.end(), {static_cast<std::uint8_t>(size >> 21 & 0x7F),
                               static_cast<std::uint8_t>(size >> 14 & 0x7F),
                               static_cast<std::uint8_t>(size >> 7 & 0x7F),
                               static_cast<std::uint8_t>(size & 0x7F), 0, 0, 3});
    frame.insert(frame.end(), text.begin(), text.end());
    return frame;
}

Bytes Tag(const std::vector<Bytes>& frames) {
    Bytes body;
    for (const Bytes& frame : frames) {
        body.insert(body.end(), frame.begin(), frame.end());
    }
    Bytes tag = {'I', 'D', '3', 4, 0, 0};
    const std::size_t size = body.size();
    tag.insert(
        tag.end(),
        {static_cast<std::uint8_t>(size >> 21 & 0x7F), static_cast<std::uint8_t>(size >> 14 & 0x7F),
         static_cast<std::uint8_t>(size >> 7 & 0x7F), static_cast<std::uint8_t>(size & 0x7F)});
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

TEST_F(DffToDsfTest, MakesTheTagOfTheTitleAndArtist) {
    DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, 100);
    fixture.title = "Title";
    fixture.artist = "Caf\xE9";  // Latin-1, as older writers store it
    const Dsf dsf = ConvertWhole(fixture);
    EXPECT_EQ(dsf.Tag(), Tag({Frame("TIT2", "Title"), Frame("TPE1", "Caf\xC3\xA9")}));
    EXPECT_EQ(dsf.MetadataPointer(), 92 + 2 * kBlock);
    EXPECT_EQ(dsf.TotalSize(), dsf.file.size());
}

TEST_F(DffToDsfTest, WithoutTextsThereIsNoTag) {
    DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, 100);
    fixture.title = "";
    const Dsf dsf = ConvertWhole(fixture);
    EXPECT_TRUE(dsf.Tag().empty());
    EXPECT_EQ(dsf.MetadataPointer(), 0u);
}

// ---- Edited masters ----

// Stereo sound data of bytesPerChannel with track starts at the given bytes.
DffFixture Master(std::uint64_t bytesPerChannel, const std::vector<std::uint64_t>& startBytes,
                  const std::vector<std::string>& texts) {
    DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, bytesPerChannel);
    fixture.title = "The Album";
    fixture.artist = "The Artist";
    for (std::size_t i = 0; i < startBytes.size(); ++i) {
        fixture.marks.push_back(dsftest::MarkAt(startBytes[i] * 8, kRate, texts[i]));
    }
    return fixture;
}

// The tracks' audio one after another, channel by channel, as the sample counts give it.
std::vector<Bytes> Joined(const std::vector<dsf::ConversionOutcome>& outcomes) {
    std::vector<Bytes> channels(2);
    for (const dsf::ConversionOutcome& outcome : outcomes) {
        const Dsf dsf = ReadDsf(outcome.output);
        for (std::uint32_t channel = 0; channel < 2; ++channel) {
            const Bytes audio = dsf.Audio(channel);
            channels[channel].insert(channels[channel].end(), audio.begin(), audio.end());
        }
    }
    return channels;
}

TEST_F(DffToDsfTest, SplitsAnEditedMasterIntoGaplessTracks) {
    // Track 1 from 0 (its mark comes later: the audio before it is its own), 2 and 3.
    const DffFixture fixture = Master(30000, {1000, 9000, 21000}, {"One", "Two/Three?", ""});
    const std::vector<dsf::ConversionOutcome> outcomes = Convert(Source(BuildDff(fixture)));
    ASSERT_EQ(outcomes.size(), 3u);
    for (const dsf::ConversionOutcome& outcome : outcomes) {
        ASSERT_TRUE(outcome.Converted()) << outcome.output;
    }
    EXPECT_EQ(OutputNames(),
              (std::vector<std::string>{"01 One.dsf", "02 Two_Three_.dsf", "03.dsf"}));
    // Each track but the last ends at its last whole block: 9000 -> 8192, 21000 -> 8192 + 12288.
    const std::vector<std::uint64_t> bytes = {8192, 12288, 30000 - 8192 - 12288};
    for (std::size_t i = 0; i < 3; ++i) {
        const Dsf dsf = ReadDsf(outcomes[i].output);
        EXPECT_EQ(dsf.SampleCount(), bytes[i] * 8) << i;
        EXPECT_EQ(dsf.Blocks(), (bytes[i] + kBlock - 1) / kBlock) << i;
    }
    EXPECT_TRUE(AllSilence(ReadDsf(outcomes[2].output).Channel(0), 30000 - 8192 - 12288));
    // No byte lost or doubled at the joins.
    const std::vector<Bytes> joined = Joined(outcomes);
    EXPECT_EQ(joined[0], ReversedChannel(fixture.soundData, 2, 0));
    EXPECT_EQ(joined[1], ReversedChannel(fixture.soundData, 2, 1));
}

TEST_F(DffToDsfTest, TagsEachTrackOfAnEditedMaster) {
    const DffFixture fixture = Master(9000, {0, 4096}, {"First", "Second"});
    const std::vector<dsf::ConversionOutcome> outcomes = Convert(Source(BuildDff(fixture)));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(ReadDsf(outcomes[0].output).Tag(),
              Tag({Frame("TIT2", "First"), Frame("TRCK", "1/2"), Frame("TALB", "The Album"),
                   Frame("TPE1", "The Artist")}));
    const Bytes second = ReadDsf(outcomes[1].output).Tag();
    // The project's own reader of album and track agrees.
    const dsf::Id3TextFrames frames = dsf::ReadId3TextFrames(
        std::string_view(reinterpret_cast<const char*>(second.data()), second.size()));
    EXPECT_EQ(frames.majorVersion, 4);
    EXPECT_EQ(frames.album, "The Album");
    EXPECT_EQ(frames.trackNumber, "2/2");
}

TEST_F(DffToDsfTest, TracksOfAMasterWithATagAreTaggedFromItsTexts) {
    DffFixture fixture = Master(9000, {0, 4096}, {"First", "Second"});
    fixture.id3 = Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
    const std::vector<dsf::ConversionOutcome> outcomes = Convert(Source(BuildDff(fixture)));
    ASSERT_EQ(outcomes.size(), 2u);
    const dsf::Id3TextFrames frames = dsf::ReadId3TextFrames([&] {
        const Bytes tag = ReadDsf(outcomes[1].output).Tag();
        return std::string(tag.begin(), tag.end());
    }());
    EXPECT_EQ(frames.trackNumber, "2/2");
}

TEST_F(DffToDsfTest, WithoutGaplessTheTracksEndAtTheirMarks) {
    const DffFixture fixture = Master(20000, {3000, 0, 9000}, {"b", "a", "c"});
    const std::vector<dsf::ConversionOutcome> outcomes = Convert(Source(BuildDff(fixture)), false);
    ASSERT_EQ(outcomes.size(), 3u);
    // In the order of their places, not the file's.
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"01 a.dsf", "02 b.dsf", "03 c.dsf"}));
    const std::vector<std::uint64_t> bytes = {3000, 6000, 11000};
    for (std::size_t i = 0; i < 3; ++i) {
        const Dsf dsf = ReadDsf(outcomes[i].output);
        EXPECT_EQ(dsf.SampleCount(), bytes[i] * 8) << i;
        EXPECT_TRUE(AllSilence(dsf.Channel(1), bytes[i])) << i;
    }
    const std::vector<Bytes> joined = Joined(outcomes);
    EXPECT_EQ(joined[0], ReversedChannel(fixture.soundData, 2, 0));
    EXPECT_EQ(joined[1], ReversedChannel(fixture.soundData, 2, 1));
}

TEST(DffSplitTest, ATrackWithoutAWholeBlockLeavesTheCutsAtTheMarks) {
    dsf::DffFacts facts;
    facts.channelIds = {"SLFT", "SRGT"};
    facts.soundData = dsf::ByteRange{100, 100 + 2 * 20000};
    for (const std::int64_t byte : {0, 5000, 8000}) {
        dsf::DffMark mark;
        mark.position = byte * 8;
        facts.marks.push_back(mark);
    }
    // 5000 -> 4096 leaves the second track [4096, 8000): no whole block.
    const dsf::DffSplit split = dsf::SplitIntoTracks(facts, "m.dff", true);
    EXPECT_FALSE(split.problem);
    EXPECT_FALSE(split.joinedAtBlocks);
    EXPECT_TRUE(split.shortTrack);
    ASSERT_EQ(split.tracks.size(), 3u);
    EXPECT_EQ(split.tracks[1].begin, 5000u);
    EXPECT_EQ(split.tracks[1].end, 8000u);
    EXPECT_EQ(split.tracks[2].end, 20000u);
}

TEST(DffSplitTest, OneTrackStartIsNoSplit) {
    dsf::DffFacts facts;
    facts.channelIds = {"C   "};
    facts.soundData = dsf::ByteRange{0, 999};
    dsf::DffMark start;
    start.position = 3;  // not on a byte, but there is nothing to cut
    dsf::DffMark index;
    index.type = 4;
    index.position = 800;
    facts.marks = {start, index};
    const dsf::DffSplit split = dsf::SplitIntoTracks(facts, "dir/Master.DFF", true);
    EXPECT_FALSE(split.problem);
    EXPECT_EQ(split.tracks, (std::vector<dsf::DffTrack>{{0, 999, 0, "", "Master.dsf"}}));
}

struct StartFault {
    const char* name;
    std::vector<std::int64_t> positions;  // in samples
    dsf::DffProblem problem;
};

TEST(DffSplitTest, RefusesTrackStartsThatCannotBeCut) {
    const std::vector<StartFault> faults = {
        {"inside a byte", {0, 8 * 100 + 3}, dsf::DffProblem::kMarkNotOnByte},
        {"before the sound data", {-8, 800}, dsf::DffProblem::kMarkOutsideAudio},
        {"past its end", {0, 8 * 1001}, dsf::DffProblem::kMarkOutsideAudio},
        {"at its end", {0, 8 * 1000}, dsf::DffProblem::kTrackEmpty},
        {"two at one place", {800, 0, 800}, dsf::DffProblem::kTrackEmpty},
    };
    for (const StartFault& fault : faults) {
        dsf::DffFacts facts;
        facts.channelIds = {"SLFT", "SRGT"};
        facts.soundData = dsf::ByteRange{0, 2000};
        for (const std::int64_t position : fault.positions) {
            dsf::DffMark mark;
            mark.position = position;
            facts.marks.push_back(mark);
        }
        const dsf::DffSplit split = dsf::SplitIntoTracks(facts, "m.dff", true);
        EXPECT_EQ(split.problem, fault.problem) << fault.name;
        EXPECT_TRUE(split.tracks.empty()) << fault.name;
    }
}

TEST_F(DffToDsfTest, AMarkInsideAByteIsRefusedAndNothingWritten) {
    DffFixture fixture = Master(9000, {0, 4096}, {"a", "b"});
    fixture.marks[1].offset = 4;
    const std::vector<dsf::ConversionOutcome> outcomes = Convert(Source(BuildDff(fixture)));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcomes[0].stage, dsf::FailureStage::kReadingSource);
    EXPECT_EQ(outcomes[0].cause, dsf::FailureCause::kDffProblem);
    EXPECT_EQ(outcomes[0].dffProblem, dsf::DffProblem::kMarkNotOnByte);
    EXPECT_EQ(outcomes[0].Subject(), dir / "src" / "master.dff");
    EXPECT_TRUE(OutputNames().empty());
}

TEST_F(DffToDsfTest, RefusesLayoutFaultsAndDst) {
    DffFixture dst;
    dst.compression = "DST ";
    dst.soundId = "DST ";
    dst.soundData = Bytes(64, 0x5A);
    Bytes pastParent = BuildDff(DffFixture{});
    dsftest::SetChunkSize(pastParent, dsftest::OffsetOfChunk(pastParent, "CMPR"), 400);
    const std::vector<std::pair<Bytes, dsf::DffProblem>> refused = {
        {BuildDff(dst), dsf::DffProblem::kCompressed},
        {pastParent, dsf::DffProblem::kChunkPastParent},
    };
    for (const auto& [bytes, problem] : refused) {
        const std::vector<dsf::ConversionOutcome> outcomes = Convert(Source(bytes));
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].cause, dsf::FailureCause::kDffProblem);
        EXPECT_EQ(outcomes[0].dffProblem, problem);
        EXPECT_EQ(outcomes[0].output, dir / "out" / "master.dsf");
    }
    EXPECT_TRUE(OutputNames().empty());
}

TEST_F(DffToDsfTest, AnUnreadableSourceIsASystemError) {
    const std::vector<dsf::ConversionOutcome> outcomes = Convert(dir / "missing.dff");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].stage, dsf::FailureStage::kReadingSource);
    EXPECT_EQ(outcomes[0].cause, dsf::FailureCause::kSystemError);
    // As the system says it: on Windows in its own category, which means the same.
    EXPECT_TRUE(outcomes[0].error == std::errc::no_such_file_or_directory)
        << outcomes[0].error.message();
}

// ---- The files around it ----

TEST_F(DffToDsfTest, ReplacesAnExistingFileOnlyWhenTheQuestionSaysYes) {
    DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, 100);
    const fs::path source = Source(BuildDff(fixture));
    fs::create_directories(dir / "out");
    const fs::path existing = dir / "out" / "master.dsf";
    const Bytes before = {'o', 'l', 'd'};
    dsftest::WriteFile(existing, before);

    dsftest::RecordingPrompts no(false);
    dsf::DffConversionRequest request;
    request.outputFolder = dir / "out";
    request.replaceExisting = no.Question();
    std::vector<dsf::ConversionOutcome> outcomes = dsf::ConvertDff(source, request);
    EXPECT_EQ(outcomes.at(0).status, dsf::ConversionStatus::kDeclined);
    EXPECT_EQ(no.questions, std::vector<fs::path>{existing});
    EXPECT_EQ(dsftest::ReadFile(existing), before);

    request.replaceExisting = nullptr;  // no one to ask
    outcomes = dsf::ConvertDff(source, request);
    EXPECT_EQ(outcomes.at(0).status, dsf::ConversionStatus::kDeclined);
    EXPECT_EQ(dsftest::ReadFile(existing), before);

    outcomes = Convert(source);
    EXPECT_TRUE(outcomes.at(0).Converted());
    EXPECT_EQ(prompts.questions, std::vector<fs::path>{existing});
    EXPECT_EQ(ReadDsf(existing).SampleCount(), 800u);
    EXPECT_EQ(OutputNames(), std::vector<std::string>{"master.dsf"});  // no temporary left
}

TEST_F(DffToDsfTest, AnOutputOfTheRunIsNotWrittenTwice) {
    DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, 100);
    const fs::path first = Source(BuildDff(fixture), "a/x.dff");
    const fs::path second = Source(BuildDff(fixture), "b/x.dff");
    dsf::RunOutputs outputs;
    dsf::DffConversionRequest request;
    request.outputFolder = dir / "out";
    request.runOutputs = &outputs;
    EXPECT_TRUE(dsf::ConvertDff(first, request).at(0).Converted());
    const dsf::ConversionOutcome again = dsf::ConvertDff(second, request).at(0);
    EXPECT_EQ(again.cause, dsf::FailureCause::kSameOutputInRun);
    EXPECT_EQ(again.stage, dsf::FailureStage::kWritingOutput);
}

TEST_F(DffToDsfTest, ASourceChangedSinceItsPlanIsNotWritten) {
    const DffFixture fixture = Master(9000, {0, 4096}, {"a", "b"});
    const fs::path source = Source(BuildDff(fixture));
    const dsf::DffPlan plan = dsf::PlanDffConversion(source, true);
    ASSERT_TRUE(plan.Ready());
    Bytes changed = BuildDff(fixture);
    changed.push_back(0);
    dsftest::WriteFile(source, changed);
    const dsf::ConversionOutcome outcome =
        dsf::WriteDffTrack(plan, plan.split.tracks[0], dir / "out", {});
    EXPECT_EQ(outcome.stage, dsf::FailureStage::kReadingSource);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kChangedWhileRepaired);
    EXPECT_TRUE(OutputNames().empty());
}

TEST_F(DffToDsfTest, AMissingOutputFolderIsMade) {
    DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, 10);
    const fs::path source = Source(BuildDff(fixture));
    dsf::DffConversionRequest request;
    request.outputFolder = dir / "out";
    EXPECT_TRUE(dsf::ConvertDff(source, request).at(0).Converted());
    request.outputFolder = dir / "no" / "such";  // its parent is missing too
    const dsf::ConversionOutcome outcome = dsf::ConvertDff(source, request).at(0);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kOutputFolder);
    EXPECT_EQ(outcome.Subject(), dir / "no" / "such");
}

TEST(DffNamesTest, NamesTracksAsFilesMayBeNamed) {
    struct Name {
        std::uint32_t number;
        std::uint32_t count;
        std::string text;
        std::string name;
    };
    const std::string longJapanese = [] {
        std::string text;
        for (int i = 0; i < 100; ++i) {
            text += "\xE6\x9B\xB2";  // 曲, three bytes
        }
        return text;
    }();
    const std::vector<Name> names = {
        {1, 2, "Intro", "01 Intro.dsf"},
        {2, 2, "", "02.dsf"},
        {3, 9, "   ", "03.dsf"},
        {7, 12, " Spaced out ", "07 Spaced out.dsf"},
        {12, 120, "x", "012 x.dsf"},
        {1, 2, "a<b>c:d\"e/f\\g|h?i*j", "01 a_b_c_d_e_f_g_h_i_j.dsf"},
        {1, 2, "tab\there\x7F", "01 tab_here_.dsf"},
        {1, 2, "Caf\xE9", "01 Caf\xC3\xA9.dsf"},
        // Cut before a character, within the 255 bytes of a name.
        {1, 2, longJapanese, "01 " + longJapanese.substr(0, 198) + ".dsf"},
    };
    for (const Name& name : names) {
        EXPECT_EQ(dsf::PathText(dsf::TrackFileName(name.number, name.count, name.text)), name.name);
    }
}

// ---- Files written by other programs ----

const fs::path kRealData = HUSHTAIL_REAL_DATA_DIR;

struct RealPair {
    const char* dff;
    const char* dsf;  // of the same source, written by the same project
    bool sameAudio;   // the README's facts: both hold the same audio
};

void PrintTo(const RealPair& pair, std::ostream* out) {
    *out << pair.dff;
}

class RealDffConversionTest : public testing::TestWithParam<RealPair> {};

TEST_P(RealDffConversionTest, ConvertsLikeTheDsfOfTheSameName) {
    const fs::path dff = kRealData / GetParam().dff;
    const fs::path dsfPath = kRealData / GetParam().dsf;
    if (!fs::exists(dff) || !fs::exists(dsfPath)) {
        GTEST_SKIP() << "the shared test data is absent";
    }
    dsftest::TempDir dir;
    dsf::DffConversionRequest request;
    request.outputFolder = dir.path();
    const std::vector<dsf::ConversionOutcome> outcomes = dsf::ConvertDff(dff, request);
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].Converted());
    const Dsf made = ReadDsf(outcomes[0].output);
    const Dsf theirs = ReadDsf(dsfPath);
    EXPECT_EQ(made.ChannelType(), theirs.ChannelType());
    EXPECT_EQ(made.Channels(), theirs.Channels());
    EXPECT_EQ(made.Rate(), theirs.Rate());
    EXPECT_EQ(made.SampleCount(), theirs.SampleCount());
    EXPECT_EQ(made.BlockSize(), theirs.BlockSize());
    EXPECT_EQ(made.TotalSize(), made.file.size());
    if (GetParam().sameAudio) {
        for (std::uint64_t channel = 0; channel < made.Channels(); ++channel) {
            EXPECT_EQ(made.Audio(channel), theirs.Audio(channel)) << channel;
        }
    }
    if (dsftest::HaveFfmpeg() && made.SampleCount() > 0) {
        EXPECT_TRUE(dsftest::Decode(outcomes[0].output, dir / "made.pcm").has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    SharedData, RealDffConversionTest,
    testing::Values(
        // Mono, no samples; their DSF holds one block of zeros, this one none.
        RealPair{"mutagen-2822400-1ch-0s-silence.dff", "mutagen-2822400-1ch-0s-silence.dsf", true},
        // 7,056 bytes of 0x00 per channel in both.
        RealPair{"mutagen-5644800-2ch-s01-silence.dff", "mutagen-5644800-2ch-s01-silence.dsf",
                 true},
        // 10 ms of stereo; the README does not say the two hold the same audio.
        RealPair{"taglib-empty10ms.dff", "taglib-empty10ms.dsf", false}));

// ---- FFmpeg ----

TEST_F(DffToDsfTest, FfmpegDecodesTheTracks) {
    if (!dsftest::HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    DffFixture fixture = Master(3 * kBlock + 500, {0, kBlock + 100}, {"one", "two"});
    fixture.channelIds = {"SLFT", "SRGT"};
    const std::vector<dsf::ConversionOutcome> outcomes = Convert(Source(BuildDff(fixture)));
    ASSERT_EQ(outcomes.size(), 2u);
    // One 32-bit float a channel for each byte of the sample count, the fill never played: the
    // tracks decode to as many samples as the master holds.
    std::size_t decoded = 0;
    for (const dsf::ConversionOutcome& outcome : outcomes) {
        ASSERT_TRUE(outcome.Converted());
        const std::optional<Bytes> pcm = dsftest::Decode(outcome.output, dir / "track.pcm");
        ASSERT_TRUE(pcm.has_value()) << outcome.output;
        EXPECT_EQ(pcm->size(), ReadDsf(outcome.output).SampleCount() / 8 * 2 * 4);
        decoded += pcm->size();
    }
    EXPECT_EQ(decoded, (3 * kBlock + 500) * 2 * 4);
}

}  // namespace
