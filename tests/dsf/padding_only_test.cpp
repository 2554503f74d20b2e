// Padding-only conversion, as a copy and in place: every 0x00 in the padding of every
// channel's last block becomes silence, and nothing else changes; files whose layout fields
// disagree are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "dsf_format.h"
#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "in_place_repair.h"
#include "padding_layout.h"
#include "recording_prompts.h"
#include "tail_silencer.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;
using dsftest::DsfFixture;

struct Layout {
    const char* name;
    std::uint32_t channels;
    std::uint32_t bitsPerSample;
    std::uint32_t blockSize;
    std::uint64_t audioBytes;   // per channel
    std::uint64_t sampleCount;  // per channel, as the fmt chunk gives it
    std::uint64_t groups;       // of one block per channel
    std::uint64_t paddingBytes;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

DsfFixture FixtureOf(const Layout& layout) {
    DsfFixture fixture;
    fixture.channels = layout.channels;
    fixture.bitsPerSample = layout.bitsPerSample;
    fixture.blockSize = layout.blockSize;
    fixture.sampleCount = layout.sampleCount;
    fixture.sampleData = dsftest::BlockedSampleData(layout.channels, layout.blockSize,
                                                    layout.audioBytes, layout.groups);
    return fixture;
}

// The copy worked out by hand: every 0x00 of a channel's blocks that lies past its audio.
Bytes PaddingSilenced(Bytes file, const Layout& layout) {
    for (std::uint64_t group = 0; group < layout.groups; ++group) {
        for (std::uint32_t channel = 0; channel < layout.channels; ++channel) {
            const std::uint64_t block =
                dsftest::kSampleDataOffset + (group * layout.channels + channel) * layout.blockSize;
            for (std::uint64_t i = 0; i < layout.blockSize; ++i) {
                std::uint8_t& byte = file[block + i];
                if (group * layout.blockSize + i >= layout.audioBytes && byte == 0) {
                    byte = dsf::kSilenceByte;
                }
            }
        }
    }
    return file;
}

std::uint64_t Differences(const Bytes& a, const Bytes& b) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

class PaddingOnlyTest : public testing::TestWithParam<Layout> {
  protected:
    fs::path WriteSource(const Bytes& content) {
        const fs::path source = dir / "t.dsf";
        dsftest::WriteFile(source, content);
        return source;
    }

    dsftest::TempDir dir;
    fs::path out = dir / "out";
    dsftest::RecordingPrompts prompts;
};

constexpr std::uint32_t kBlock = 4096;

const Layout kLayouts[] = {
    {"Mono1BitNoPadding", 1, 1, kBlock, 2 * kBlock, 2 * kBlock * 8, 2, 0},
    {"Stereo1BitOneByte", 2, 1, kBlock, 2 * kBlock - 1, (2 * kBlock - 1) * 8, 2, 1},
    // 8189 bytes hold the 65507 samples: the last byte is only partly audio, still audio.
    {"Stereo1BitPartialByte", 2, 1, kBlock, 2 * kBlock - 3, (2 * kBlock - 3) * 8 - 5, 2, 3},
    {"SixChannels1BitAllButOne", 6, 1, kBlock, kBlock + 1, (kBlock + 1) * 8, 2, kBlock - 1},
    // The sample count is in one-bit samples at 8 bits per sample too.
    {"Stereo8Bit", 2, 8, kBlock, 5000, 5000 * 8, 2, 2 * kBlock - 5000},
    {"SixChannels8BitNoPadding", 6, 8, kBlock, kBlock, kBlock * 8, 1, 0},
    // A writer that added a whole group of blocks past the samples: all of it is padding.
    {"ExtraGroupAfterTheSamples", 2, 1, kBlock, kBlock + 1, (kBlock + 1) * 8, 3, 2 * kBlock - 1},
    {"TwoExtraGroups8Bit", 6, 8, kBlock, 100, 800, 3, 3 * kBlock - 100},
    // A track with no samples written as one block per channel: all of it is padding.
    {"NoSamplesOneBlock", 1, 1, kBlock, 0, 0, 1, kBlock},
    // No sample data at all: nothing to silence.
    {"NoSampleData", 2, 1, kBlock, 0, 0, 0, 0},
};

TEST_P(PaddingOnlyTest, SilencesThePaddingOfEveryChannelAndNothingElse) {
    const Layout& layout = GetParam();
    const Bytes content = dsftest::BuildDsf(FixtureOf(layout));
    const fs::path source = WriteSource(content);

    const dsf::Inspection inspection = dsf::InspectDsf(source);
    EXPECT_EQ(inspection.channels, layout.channels);
    EXPECT_EQ(inspection.sampleCount, layout.sampleCount);
    EXPECT_EQ(inspection.paddingBytes, layout.paddingBytes);

    const dsf::ConversionOutcome outcome =
        dsftest::Convert(source, out, prompts, dsf::SilenceMode::kPaddingOnly);
    ASSERT_TRUE(outcome.Converted());
    EXPECT_EQ(outcome.output, out / "t_Hushtail.dsf");
    EXPECT_EQ(dsftest::TellOf(outcome), std::nullopt);
    const Bytes expected = PaddingSilenced(content, layout);
    EXPECT_EQ(dsftest::ReadFile(outcome.output), expected);
    EXPECT_EQ(outcome.changedBytes, Differences(content, expected));
    EXPECT_EQ(dsftest::ReadFile(source), content);
}

// In place the file itself becomes what the padding-only copy holds, and nothing else does.
TEST_P(PaddingOnlyTest, RepairsThePaddingInPlace) {
    const Layout& layout = GetParam();
    const Bytes content = dsftest::BuildDsf(FixtureOf(layout));
    const fs::path file = WriteSource(content);

    const dsf::ConversionOutcome outcome = dsf::RepairInPlace(file);

    ASSERT_TRUE(outcome.Converted());
    EXPECT_EQ(outcome.source, file);
    EXPECT_EQ(outcome.output, file);
    EXPECT_EQ(dsftest::TellOf(outcome), std::nullopt);
    const Bytes expected = PaddingSilenced(content, layout);
    EXPECT_EQ(dsftest::ReadFile(file), expected);
    EXPECT_EQ(outcome.changedBytes, Differences(content, expected));
    EXPECT_EQ(dsftest::Entries(dir.path()), std::vector<std::string>{"t.dsf"});
}

INSTANTIATE_TEST_SUITE_P(Layouts, PaddingOnlyTest, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// A header field that holds the bytes of an identifier is a field all the same: the chunk
// sizes the format fixes say where the next chunk starts. The inspection, both copies and the
// repair in place read the file at those places, so that it is accepted by all or by none;
// a search through the fields had the inspection call the last file cut short while its
// padding-only copy was made.
struct IdInAField {
    const char* name;
    Layout layout;
    std::size_t offset;  // of the field
    std::string id;
    Bytes afterTheData;  // bytes after the data chunk that no field counts
};

void PrintTo(const IdInAField& c, std::ostream* out) {
    *out << c.name;
}

const IdInAField kIdsInFields[] = {
    {"ReservedFieldReadsData", kLayouts[1], 76, "data", {}},
    {"TotalSizeReadsFmt", kLayouts[1], 12, "fmt ", {}},
    {"MetadataPointerReadsFmt", kLayouts[1], 20, "fmt ", {}},
    // As the fuzzer found it: no samples, so that the 8 bytes after the reserved field, "data"
    // and the true size, read as a size far past the end of the file.
    {"ReservedFieldReadsDataNoSamples", kLayouts[9], 76, "data", {0}},
};

class IdInAFieldTest : public testing::TestWithParam<IdInAField> {};

TEST_P(IdInAFieldTest, IsReadAsAFieldByTheInspectionAndEveryMode) {
    const IdInAField& c = GetParam();
    Bytes content = dsftest::BuildDsf(FixtureOf(c.layout));
    std::copy(c.id.begin(), c.id.end(), content.begin() + static_cast<std::ptrdiff_t>(c.offset));
    content.insert(content.end(), c.afterTheData.begin(), c.afterTheData.end());
    dsftest::TempDir dir;
    const fs::path source = dir / "t.dsf";
    dsftest::WriteFile(source, content);
    dsftest::RecordingPrompts prompts;
    const std::size_t sampleBytes =
        content.size() - dsftest::kSampleDataOffset - c.afterTheData.size();

    const dsf::Inspection inspection = dsf::InspectDsf(source);
    EXPECT_EQ(inspection.rejection, std::nullopt);
    EXPECT_EQ(inspection.sampleRate, 2822400u);
    EXPECT_EQ(inspection.paddingBytes, c.layout.paddingBytes);

    const auto tail = dsftest::Convert(source, dir / "tail", prompts);
    ASSERT_TRUE(tail.Converted()) << dsf::PathText(tail.Subject());
    EXPECT_EQ(dsftest::ReadFile(tail.output), dsftest::Silenced(content, sampleBytes));

    const auto paddingOnly =
        dsftest::Convert(source, dir / "padding", prompts, dsf::SilenceMode::kPaddingOnly);
    ASSERT_TRUE(paddingOnly.Converted()) << dsf::PathText(paddingOnly.Subject());
    const Bytes expected = PaddingSilenced(content, c.layout);
    EXPECT_EQ(dsftest::ReadFile(paddingOnly.output), expected);

    ASSERT_TRUE(dsf::RepairInPlace(source).Converted());
    EXPECT_EQ(dsftest::ReadFile(source), expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, IdInAFieldTest, testing::ValuesIn(kIdsInFields),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixtures must hold zero bytes inside the audio, or "nothing else changes" says little.
TEST(PaddingOnlyFixture, AudioHoldsZeroBytesOfItsOwn) {
    const Bytes data = dsftest::BlockedSampleData(2, kBlock, kBlock + 1, 2);
    EXPECT_GT(std::count(data.begin(), data.begin() + kBlock, 0), 0);
}

// Why the mode exists: the 8192-byte window covers only the last two channels' last blocks.
TEST(PaddingOnlyMotivation, TheWindowLeavesTheFirstChannelsPaddingOfASixChannelFile) {
    const Layout layout = kLayouts[3];
    const Bytes content = dsftest::BuildDsf(FixtureOf(layout));
    dsftest::TempDir dir;
    dsftest::WriteFile(dir / "t.dsf", content);
    dsftest::RecordingPrompts prompts;

    const auto outcome = dsftest::Convert(dir / "t.dsf", dir / "out", prompts);
    ASSERT_TRUE(outcome.Converted());
    EXPECT_EQ(outcome.channelsMissedByTail, 4u);
    const Bytes copy = dsftest::ReadFile(outcome.output);
    const std::uint64_t firstChannelsLastBlock = dsftest::kSampleDataOffset + 6 * kBlock;
    EXPECT_EQ(copy[firstChannelsLastBlock + kBlock - 1], 0);
    EXPECT_EQ(copy.back(), dsf::kSilenceByte);
}

struct Disagreement {
    const char* name;
    Bytes content;
    dsf::LayoutProblem problem;
};

void PrintTo(const Disagreement& disagreement, std::ostream* out) {
    *out << disagreement.name;
}

Bytes FixtureBytes(const Layout& layout) {
    return dsftest::BuildDsf(FixtureOf(layout));
}

DsfFixture Stereo(std::uint64_t audioBytes) {
    const std::uint64_t groups = (audioBytes + kBlock - 1) / kBlock;
    return FixtureOf({"", 2, 1, kBlock, audioBytes, audioBytes * 8, groups, 0});
}

template <typename Change>
Bytes Changed(DsfFixture fixture, Change change) {
    change(fixture);
    return dsftest::BuildDsf(fixture);
}

// A stereo file with one field of its header, at offset, set to value.
template <typename Unsigned>
Bytes WithField(std::size_t offset, Unsigned value) {
    Bytes file = dsftest::BuildDsf(Stereo(100));
    for (std::size_t i = 0; i < sizeof value; ++i) {
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return file;
}

// A ZIP archive that stores a stereo file uncompressed, its local header sized so that the
// file's chunk identifiers fall on the 4-byte steps in which a search for them reads.
Bytes ZipHoldingADsfFile() {
    const Bytes dsf = dsftest::BuildDsf(Stereo(100));
    const std::string name = "t1.dsf";
    Bytes zip = {'P', 'K', 3, 4, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int sizes = 0; sizes < 2; ++sizes) {
        for (std::size_t i = 0; i < 4; ++i) {
            zip.push_back(static_cast<std::uint8_t>(dsf.size() >> (8 * i)));
        }
    }
    zip.insert(zip.end(), {static_cast<std::uint8_t>(name.size()), 0, 0, 0});
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), dsf.begin(), dsf.end());
    return zip;
}

// Four bytes inserted between the fmt chunk and the data chunk.
Bytes DataChunkMovedOn() {
    Bytes file = dsftest::BuildDsf(Stereo(100));
    file.insert(file.begin() + 80, {'J', 'U', 'N', 'K'});
    return file;
}

const std::vector<Disagreement> kDisagreements = {
    {"NoChannels", Changed(Stereo(100), [](DsfFixture& f) { f.channels = 0; }),
     dsf::LayoutProblem::kChannelCount},
    {"SevenChannels", Changed(Stereo(100), [](DsfFixture& f) { f.channels = 7; }),
     dsf::LayoutProblem::kChannelCount},
    {"TwoBitsPerSample", Changed(Stereo(100), [](DsfFixture& f) { f.bitsPerSample = 2; }),
     dsf::LayoutProblem::kBitsPerSample},
    {"NoBlockSize", Changed(Stereo(100), [](DsfFixture& f) { f.blockSize = 0; }),
     dsf::LayoutProblem::kBlockSize},
    // The format has one block size; a huge one would make a whole file one block of padding.
    {"HugeBlocks", Changed(Stereo(100), [](DsfFixture& f) { f.blockSize = 1u << 30; }),
     dsf::LayoutProblem::kBlockSize},
    {"SmallBlocks", FixtureBytes({"", 2, 1, 16, 37, 37 * 8, 3, 11}),
     dsf::LayoutProblem::kBlockSize},
    {"PartialGroup",
     Changed(Stereo(100), [](DsfFixture& f) { f.sampleData.resize(f.sampleData.size() + 100); }),
     dsf::LayoutProblem::kPartialGroup},
    {"MoreSamplesThanBlocks",
     Changed(Stereo(kBlock + 1), [](DsfFixture& f) { f.sampleCount = (2 * kBlock + 1) * 8; }),
     dsf::LayoutProblem::kSampleCount},
    // Files that hold the chunk identifiers without being laid out as a DSF file is: a mode
    // that writes into the user's file must not take them for one.
    {"ZipArchiveHoldingADsfFile", ZipHoldingADsfFile(), dsf::LayoutProblem::kDsdChunk},
    {"FirstFourBytesOverwritten", WithField<std::uint32_t>(0, 0x58585858),
     dsf::LayoutProblem::kDsdChunk},
    {"DsdChunkOf29Bytes", WithField<std::uint64_t>(4, 29), dsf::LayoutProblem::kDsdChunk},
    {"FmtChunkOf53Bytes", WithField<std::uint64_t>(32, 53), dsf::LayoutProblem::kFmtChunk},
    {"FormatVersion2", WithField<std::uint32_t>(40, 2), dsf::LayoutProblem::kFormatVersion},
    {"FormatId1", WithField<std::uint32_t>(44, 1), dsf::LayoutProblem::kFormatId},
    {"DataChunkNotAt80", DataChunkMovedOn(), dsf::LayoutProblem::kDataChunkPlace},
};

class PaddingOnlyRefusalTest : public testing::TestWithParam<Disagreement> {};

TEST_P(PaddingOnlyRefusalTest, FailsWithTheReasonAndWritesNothing) {
    const Disagreement& disagreement = GetParam();
    dsftest::TempDir dir;
    const Bytes& content = disagreement.content;
    dsftest::WriteFile(dir / "t.dsf", content);
    fs::create_directory(dir / "out");
    dsftest::WriteFile(dir / "out" / "t_Hushtail.dsf", {'e'});  // an earlier copy
    dsftest::RecordingPrompts prompts;

    const auto outcome =
        dsftest::Convert(dir / "t.dsf", dir / "out", prompts, dsf::SilenceMode::kPaddingOnly);

    // Refused on the source's own fields: nothing asked, nothing copied or replaced.
    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.stage, dsf::FailureStage::kReadingSource);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kLayout);
    EXPECT_EQ(outcome.layoutProblem, disagreement.problem);
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_EQ(dsftest::TellOf(outcome), dsftest::ReadingFailed(dir / "t.dsf"));
    EXPECT_EQ(dsftest::Entries(dir / "out"), std::vector<std::string>{"t_Hushtail.dsf"});
    EXPECT_EQ(dsftest::ReadFile(dir / "out" / "t_Hushtail.dsf"), Bytes{'e'});
    EXPECT_EQ(dsftest::ReadFile(dir / "t.dsf"), content);
    // The default mode does not depend on these fields.
    EXPECT_TRUE(dsftest::Convert(dir / "t.dsf", dir / "out", prompts).Converted());
}

// In place, a file whose padding cannot be found is left as it was, and not written at all.
TEST_P(PaddingOnlyRefusalTest, InPlaceLeavesTheFileAsItWas) {
    const Disagreement& disagreement = GetParam();
    dsftest::TempDir dir;
    const Bytes& content = disagreement.content;
    const fs::path file = dir / "t.dsf";
    dsftest::WriteFile(file, content);
    const auto modified = fs::last_write_time(file) - std::chrono::hours(1);
    fs::last_write_time(file, modified);

    const auto outcome = dsf::RepairInPlace(file);

    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kLayout);
    EXPECT_EQ(outcome.layoutProblem, disagreement.problem);
    EXPECT_EQ(dsftest::TellOf(outcome), dsftest::ReadingFailed(file));
    EXPECT_EQ(dsftest::ReadFile(file), content);
    EXPECT_EQ(fs::last_write_time(file), modified);
}

INSTANTIATE_TEST_SUITE_P(Disagreements, PaddingOnlyRefusalTest, testing::ValuesIn(kDisagreements),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
