// Files from writers that get the format wrong: the diagnosis names each fault, the repair
// silences the padding wherever it is (with a zero run the writer counted as samples), the
// header is set right only on request, and a restore puts the format's 0x00 fill back.
#include "padding_diagnosis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "in_place_repair.h"
#include "recording_prompts.h"
#include "tail_silencer.h"

namespace {

namespace fs = std::filesystem;
using dsf::FileProblem;
using dsf::PaddingState;
using dsftest::Bytes;

constexpr std::uint64_t kBlock = 4096;
constexpr std::uint64_t kTotalSizeAt = 12;
constexpr std::uint64_t kMetadataPointerAt = 20;
constexpr std::uint64_t kDataSizeAt = 84;

struct Case {
    const char* name = "";
    std::uint32_t channels = 2;
    std::uint32_t bits = 1;
    std::uint64_t audioBytes = 0;  // per channel, as the sample count says
    std::uint64_t groups = 0;
    std::uint64_t zeroRun = 0;  // every channel's audio ends in this many 0x00
    bool tag = false;           // an ID3 tag follows the samples
    bool dataSizeWithoutHeader = false;
    bool wrongTotalSize = false;
    std::optional<std::uint64_t> metadataPointer;  // in place of the right one
    bool silentPadding = false;                    // the writer filled its padding with 0x69
    // What the diagnosis and a repair must give.
    PaddingState padding = PaddingState::kZero;
    std::vector<FileProblem> problems;
    std::uint64_t changed = 0;
    std::uint64_t changedInside = 0;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

template <typename Unsigned>
void Put(Bytes& file, std::uint64_t offset, Unsigned value) {
    for (std::size_t i = 0; i < sizeof value; ++i) {
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint64_t Get(const Bytes& file, std::uint64_t offset) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= std::uint64_t{file[offset + i]} << (8 * i);
    }
    return value;
}

// Calls f(byte, isPadding, isInLastAudioBlock) for every sample byte of every channel.
template <typename F>
void ForEachSampleByte(Bytes& file, const Case& c, F f) {
    const std::uint64_t audioBlocks = (c.audioBytes + kBlock - 1) / kBlock;
    for (std::uint64_t group = 0; group < c.groups; ++group) {
        for (std::uint32_t channel = 0; channel < c.channels; ++channel) {
            const std::uint64_t block =
                dsftest::kSampleDataOffset + (group * c.channels + channel) * kBlock;
            for (std::uint64_t i = 0; i < kBlock; ++i) {
                const std::uint64_t inChannel = group * kBlock + i;
                f(file[block + i], inChannel, group + 1 == audioBlocks);
            }
        }
    }
}

Bytes Build(const Case& c) {
    dsftest::DsfFixture fixture;
    fixture.channels = c.channels;
    fixture.bitsPerSample = c.bits;
    fixture.sampleCount = c.audioBytes * 8;
    fixture.sampleData = dsftest::BlockedSampleData(c.channels, kBlock, c.audioBytes, c.groups);
    if (c.tag) {
        fixture.trailer = dsftest::Id3Trailer();
    }
    if (c.dataSizeWithoutHeader) {
        fixture.dataChunkSize = fixture.sampleData.size();
    }
    Bytes file = dsftest::BuildDsf(fixture);
    ForEachSampleByte(file, c, [&c](std::uint8_t& byte, std::uint64_t at, bool) {
        if (at >= c.audioBytes && c.silentPadding) {
            byte = dsf::kSilenceByte;
        } else if (at < c.audioBytes && at + c.zeroRun >= c.audioBytes) {
            byte = 0;
        } else if (at + c.zeroRun + 1 == c.audioBytes) {
            byte = 0x5a;  // the audio before the run is not 0x00 by chance
        }
    });
    if (c.wrongTotalSize) {
        Put<std::uint64_t>(file, kTotalSizeAt, file.size() + 1000);
    }
    if (c.metadataPointer) {
        Put<std::uint64_t>(file, kMetadataPointerAt, *c.metadataPointer);
    }
    return file;
}

// A stereo track whose audio ends 1000 bytes into its second block.
constexpr std::uint64_t kShort = kBlock + 1000;
constexpr std::uint64_t kShortPadding = kBlock - 1000;

// A case of channels, bits per sample, audio bytes per channel and groups of blocks, as
// change makes it.
template <typename Change>
Case Make(const char* name, std::uint32_t channels, std::uint32_t bits, std::uint64_t audioBytes,
          std::uint64_t groups, Change change) {
    Case c;
    c.name = name;
    c.channels = channels;
    c.bits = bits;
    c.audioBytes = audioBytes;
    c.groups = groups;
    change(c);
    return c;
}

const Case kCases[] = {
    Make("ZeroPadding", 2, 1, kShort, 2, [](Case& c) { c.changed = 2 * kShortPadding; }),
    Make("SilentPadding", 2, 1, kShort, 2,
         [](Case& c) {
             c.silentPadding = true;
             c.padding = PaddingState::kSilent;
         }),
    Make("NoPadding", 1, 1, 2 * kBlock, 2, [](Case& c) { c.padding = PaddingState::kNone; }),
    // The writer counted its padding as samples: the zero run is what clicks.
    Make("ZeroRunOf16", 2, 1, 2 * kBlock, 2,
         [](Case& c) {
             c.zeroRun = 16;
             c.problems = {FileProblem::kZeroRun};
             c.changed = c.changedInside = 32;
         }),
    Make("ZeroRunOf15IsAudio", 2, 1, 2 * kBlock, 2,
         [](Case& c) {
             c.zeroRun = 15;
             c.padding = PaddingState::kNone;
         }),
    // Digital silence over the whole last block is audio as its writer made it.
    Make("ZeroRunFromTheBlocksFirstByte", 2, 1, 2 * kBlock, 2,
         [](Case& c) {
             c.zeroRun = kBlock;
             c.padding = PaddingState::kNone;
         }),
    Make("ZeroRunFromTheBlocksFirstByteBeforePadding", 1, 1, kShort, 2,
         [](Case& c) {
             c.zeroRun = 1000;
             c.changed = kShortPadding;
         }),
    Make("ZeroRunSixChannels8Bit", 6, 8, kBlock + 2000, 2,
         [](Case& c) {
             c.zeroRun = 100;
             c.problems = {FileProblem::kZeroRun};
             c.changed = 6 * (kBlock - 2000 + 100);
             c.changedInside = 600;
         }),
    Make("ExtraBlocks", 2, 1, 1000, 3,
         [](Case& c) {
             c.problems = {FileProblem::kExtraBlocks};
             c.changed = 2 * (3 * kBlock - 1000);
         }),
    Make("ExtraBlocksMono8Bit", 1, 8, 5000, 4,
         [](Case& c) {
             c.problems = {FileProblem::kExtraBlocks};
             c.changed = 4 * kBlock - 5000;
         }),
    Make("DataSizeBeforeATag", 2, 1, kShort, 2,
         [](Case& c) {
             c.tag = c.dataSizeWithoutHeader = true;
             c.problems = {FileProblem::kDataSize};
             c.changed = 2 * kShortPadding;
         }),
    Make("DataSizeAtTheEnd", 6, 1, kShort, 2,
         [](Case& c) {
             c.dataSizeWithoutHeader = true;
             c.problems = {FileProblem::kDataSize};
             c.changed = 6 * kShortPadding;
         }),
    Make("FileSize", 2, 1, kShort, 2,
         [](Case& c) {
             c.tag = c.wrongTotalSize = true;
             c.problems = {FileProblem::kFileSize};
             c.changed = 2 * kShortPadding;
         }),
    // One recorder's editor points at the file's end.
    Make("MetadataPointerAtTheEnd", 2, 1, kShort, 2,
         [](Case& c) {
             c.metadataPointer = dsftest::kSampleDataOffset + 4 * kBlock;
             c.problems = {FileProblem::kMetadataPointer};
             c.changed = 2 * kShortPadding;
         }),
    Make("MetadataPointerIntoTheSamples", 2, 1, kShort, 2,
         [](Case& c) {
             c.tag = true;
             c.metadataPointer = 200;
             c.problems = {FileProblem::kMetadataPointer};
             c.changed = 2 * kShortPadding;
         }),
    // Repaired once already: a fix of the header must not be skipped for want of padding to
    // silence.
    Make("SilentPaddingWrongHeader", 2, 1, kShort, 2,
         [](Case& c) {
             c.silentPadding = c.wrongTotalSize = c.dataSizeWithoutHeader = true;
             c.padding = PaddingState::kSilent;
             c.problems = {FileProblem::kFileSize, FileProblem::kDataSize};
         }),
    Make("EveryFault", 2, 1, 2 * kBlock, 3,
         [](Case& c) {
             c.zeroRun = 20;
             c.tag = c.dataSizeWithoutHeader = c.wrongTotalSize = true;
             c.metadataPointer = 200;
             c.problems = {FileProblem::kFileSize, FileProblem::kMetadataPointer,
                           FileProblem::kDataSize, FileProblem::kExtraBlocks,
                           FileProblem::kZeroRun};
             c.changed = 2 * (kBlock + 20);
             c.changedInside = 40;
         }),
};

dsf::RepairOptions FixingTheHeader() {
    dsf::RepairOptions options;
    options.fixHeader = true;
    return options;
}

dsf::RepairOptions Restoring() {
    dsf::RepairOptions options;
    options.restore = true;
    return options;
}

class WriterFaultTest : public testing::TestWithParam<Case> {
  protected:
    WriterFaultTest() { dsftest::WriteFile(file, original); }

    const Case& c = GetParam();
    dsftest::TempDir dir;
    const fs::path file = dir / "t.dsf";
    const Bytes original = Build(GetParam());
    dsftest::RecordingPrompts prompts;
};

std::vector<FileProblem> HeaderProblemsOf(const std::vector<FileProblem>& problems) {
    std::vector<FileProblem> header;
    for (const FileProblem problem : problems) {
        if (problem == FileProblem::kFileSize || problem == FileProblem::kMetadataPointer ||
            problem == FileProblem::kDataSize) {
            header.push_back(problem);
        }
    }
    return header;
}

TEST_P(WriterFaultTest, TheDiagnosisNamesEveryFault) {
    const dsf::Inspection inspection = dsf::InspectDsf(file);
    ASSERT_TRUE(inspection.IsAccepted());
    EXPECT_EQ(inspection.padding, c.padding);
    EXPECT_EQ(inspection.problems, c.problems);
}

// The header stays as it is; afterwards nothing clicks, and a padding-only copy holds the same.
TEST_P(WriterFaultTest, TheRepairChangesWhatTheDiagnosisNamed) {
    const dsf::ConversionOutcome outcome = dsf::RepairInPlace(file);
    ASSERT_TRUE(outcome.Converted());
    EXPECT_EQ(outcome.changedBytes, c.changed);
    EXPECT_EQ(outcome.changedInsideSamples, c.changedInside);
    EXPECT_TRUE(outcome.headerFixes.empty());

    const Bytes repaired = dsftest::ReadFile(file);
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 92, repaired.begin()));
    const dsf::Inspection after = dsf::InspectDsf(file);
    EXPECT_NE(after.padding, PaddingState::kZero);
    std::vector<FileProblem> left = c.problems;
    std::erase(left, FileProblem::kZeroRun);
    EXPECT_EQ(after.problems, left);

    dsftest::WriteFile(dir / "source.dsf", original);
    const dsf::ConversionOutcome copy =
        dsftest::Convert(dir / "source.dsf", dir / "out", prompts, dsf::SilenceMode::kPaddingOnly);
    ASSERT_TRUE(copy.Converted());
    EXPECT_EQ(dsftest::ReadFile(copy.output), repaired);
    EXPECT_EQ(copy.changedInsideSamples, c.changedInside);
}

TEST_P(WriterFaultTest, FixingTheHeaderSetsOnlyTheWrongFieldsRight) {
    const dsf::ConversionOutcome outcome = dsf::RepairInPlace(file, FixingTheHeader());
    ASSERT_TRUE(outcome.Converted());
    EXPECT_EQ(outcome.headerFixes, HeaderProblemsOf(c.problems));

    const Bytes fixed = dsftest::ReadFile(file);
    EXPECT_EQ(Get(fixed, kTotalSizeAt), fixed.size());
    const std::uint64_t sampleEnd = fixed.size() - (c.tag ? dsftest::Id3Trailer().size() : 0);
    EXPECT_EQ(Get(fixed, kMetadataPointerAt), c.tag ? sampleEnd : 0);
    EXPECT_EQ(Get(fixed, kDataSizeAt), sampleEnd - 80);
    for (const FileProblem problem : dsf::InspectDsf(file).problems) {
        EXPECT_TRUE(HeaderProblemsOf({problem}).empty());
    }
    // A sound header is not rewritten: a second fix changes nothing at all.
    const auto again = dsf::RepairInPlace(file, FixingTheHeader());
    EXPECT_TRUE(again.headerFixes.empty());
    EXPECT_EQ(again.changedBytes, 0u);
    EXPECT_EQ(dsftest::ReadFile(file), fixed);
}

// The way back: every padding byte past the sample count is 0x00 again; a zero run, inside
// the count, stays silenced, since a 0x69 there may be audio.
TEST_P(WriterFaultTest, ARestorePutsTheZeroFillBackPastTheSampleCount) {
    ASSERT_TRUE(dsf::RepairInPlace(file).Converted());
    Bytes expected = dsftest::ReadFile(file);
    ForEachSampleByte(expected, c, [&](std::uint8_t& byte, std::uint64_t at, bool) {
        if (at >= c.audioBytes) {
            byte = 0;
        }
    });

    const dsf::ConversionOutcome restored = dsf::RepairInPlace(file, Restoring());

    ASSERT_TRUE(restored.Converted());
    EXPECT_EQ(dsftest::ReadFile(file), expected);
    EXPECT_EQ(restored.changedInsideSamples, 0u);
    if (!c.silentPadding) {
        EXPECT_EQ(restored.changedBytes, c.changed - c.changedInside);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, WriterFaultTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A mono track of 6 blocks whose sample count ends 1000 bytes into its third: what its three
// whole blocks after the count hold decides whether they are padding.
constexpr std::uint64_t kCounted = 2 * kBlock + 1000;
constexpr std::uint64_t kGroupsAfterCount = 3;
constexpr int kAudio = -1;        // the tone goes on past the count
constexpr int kZerosAndOne = -2;  // 0x00 but for one byte

struct AfterCountCase {
    const char* name;
    std::array<int, kGroupsAfterCount> blocks;  // a byte value, kAudio or kZerosAndOne
    PaddingState padding;                       // kUnknown: audio after the count
    std::uint64_t changed = 0;                  // by a repair
};

void PrintTo(const AfterCountCase& c, std::ostream* out) {
    *out << c.name;
}

Bytes AfterCountFile(const AfterCountCase& c) {
    dsftest::DsfFixture fixture;
    fixture.channels = 1;
    fixture.sampleCount = kCounted * 8;
    fixture.sampleData = dsftest::BlockedSampleData(1, kBlock, kCounted, 6);
    const Bytes tone = dsftest::BlockedSampleData(1, kBlock, 6 * kBlock, 6);
    for (std::uint64_t i = 0; i < kGroupsAfterCount; ++i) {
        const std::uint64_t begin = (3 + i) * kBlock;
        for (std::uint64_t at = begin; at < begin + kBlock; ++at) {
            const int value = c.blocks[i];
            fixture.sampleData[at] = value == kAudio         ? tone[at]
                                     : value == kZerosAndOne ? (at == begin + 2000 ? 1 : 0)
                                                             : static_cast<std::uint8_t>(value);
        }
    }
    Bytes file = dsftest::BuildDsf(fixture);
    Put<std::uint64_t>(file, kTotalSizeAt, file.size() + 1000);
    return file;
}

constexpr std::uint64_t kPartialPadding = kBlock - 1000;

const AfterCountCase kAudioAfterCountCases[] = {
    {"AudioToTheEnd", {kAudio, kAudio, kAudio}, PaddingState::kUnknown},
    {"AudioInTheLastBlockOnly", {0, 0, kAudio}, PaddingState::kUnknown},
    {"OneByteAmongZeros", {0, kZerosAndOne, 0}, PaddingState::kUnknown},
};

const AfterCountCase kPaddingAfterCountCases[] = {
    {"ZeroBlocks", {0, 0, 0}, PaddingState::kZero, kPartialPadding + 3 * kBlock},
    {"SilentBlocks", {0x69, 0x69, 0x69}, PaddingState::kZero, kPartialPadding},
    {"BlocksOfDifferentValues", {0x69, 0, 0x55}, PaddingState::kZero, kPartialPadding + kBlock},
};

class AfterCountTest : public testing::TestWithParam<AfterCountCase> {
  protected:
    AfterCountTest() { dsftest::WriteFile(file, original); }

    const AfterCountCase& c = GetParam();
    dsftest::TempDir dir;
    const fs::path file = dir / "t.dsf";
    const Bytes original = AfterCountFile(GetParam());
    dsftest::RecordingPrompts prompts;
};

TEST_P(AfterCountTest, WholeBlocksAfterTheCountArePaddingOnlyWhenEachHoldsOneValue) {
    const dsf::Inspection inspection = dsf::InspectDsf(file);
    ASSERT_TRUE(inspection.IsAccepted());
    EXPECT_EQ(inspection.padding, c.padding);
    if (c.padding == PaddingState::kUnknown) {
        EXPECT_EQ(inspection.paddingUnknownBecause, dsf::LayoutProblem::kAudioAfterCount);
        EXPECT_EQ(inspection.paddingBytes, std::nullopt);
        EXPECT_EQ(inspection.problems, std::vector<FileProblem>{FileProblem::kFileSize});
    } else {
        EXPECT_EQ(inspection.paddingBytes, kPartialPadding + kGroupsAfterCount * kBlock);
        EXPECT_EQ(inspection.problems,
                  (std::vector<FileProblem>{FileProblem::kFileSize, FileProblem::kExtraBlocks}));
    }
}

class AudioAfterCountTest : public AfterCountTest {};
class PaddingAfterCountTest : public AfterCountTest {};

// Audio after the count is left whole whichever way the repair would go, and so is the header.
TEST_P(AudioAfterCountTest, AudioAfterTheCountIsNeverWritten) {
    for (const dsf::RepairOptions& options :
         {dsf::RepairOptions{}, Restoring(), FixingTheHeader()}) {
        const dsf::ConversionOutcome outcome = dsf::RepairInPlace(file, options);
        EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
        EXPECT_EQ(outcome.cause, dsf::FailureCause::kLayout);
        EXPECT_EQ(outcome.layoutProblem, dsf::LayoutProblem::kAudioAfterCount);
        EXPECT_EQ(dsftest::ReadFile(file), original);
    }
    const dsf::ConversionOutcome copy =
        dsftest::Convert(file, dir / "out", prompts, dsf::SilenceMode::kPaddingOnly);
    EXPECT_EQ(copy.cause, dsf::FailureCause::kLayout);
    EXPECT_FALSE(fs::exists(dir / "out" / "t_Hushtail.dsf"));
}

// Blocks of one value are padding: their 0x00 are silenced, and a restore makes every byte past
// the count 0x00, whatever value its block held.
TEST_P(PaddingAfterCountTest, BlocksOfOneValueAreRepairedAndRestoredAsPadding) {
    const dsf::ConversionOutcome repaired = dsf::RepairInPlace(file);
    ASSERT_TRUE(repaired.Converted());
    EXPECT_EQ(repaired.changedBytes, c.changed);
    Bytes silenced = original;
    for (std::size_t at = dsftest::kSampleDataOffset + kCounted; at < silenced.size(); ++at) {
        silenced[at] = silenced[at] == 0 ? dsf::kSilenceByte : silenced[at];
    }
    EXPECT_EQ(dsftest::ReadFile(file), silenced);

    ASSERT_TRUE(dsf::RepairInPlace(file, Restoring()).Converted());
    Bytes zeroed = original;
    std::fill(zeroed.begin() + dsftest::kSampleDataOffset + kCounted, zeroed.end(), 0);
    EXPECT_EQ(dsftest::ReadFile(file), zeroed);
}

const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Audio, AfterCountTest, testing::ValuesIn(kAudioAfterCountCases),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(Padding, AfterCountTest, testing::ValuesIn(kPaddingAfterCountCases),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(Audio, AudioAfterCountTest, testing::ValuesIn(kAudioAfterCountCases),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(Padding, PaddingAfterCountTest, testing::ValuesIn(kPaddingAfterCountCases),
                         kCaseName);

// Twelve bytes that are no tag after a sound file fit two readings of the data chunk's size:
// as it stands, or as leaving out the chunk's header. Only the first gives whole blocks, so it
// is the writer's, and the twelve bytes are none of the sample data.
TEST(DataSizeReadingTest, TwelveBytesAfterASoundFileAreNotSampleData) {
    dsftest::TempDir dir;
    const fs::path file = dir / "t.dsf";
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::BlockedSampleData(2, kBlock, kShort, 2);
    fixture.sampleCount = kShort * 8;
    fixture.trailer = Bytes(12, 0x2e);
    Bytes original = dsftest::BuildDsf(fixture);
    Put<std::uint64_t>(original, kMetadataPointerAt, 0);
    dsftest::WriteFile(file, original);

    const dsf::Inspection inspection = dsf::InspectDsf(file);
    ASSERT_TRUE(inspection.IsAccepted());
    EXPECT_EQ(inspection.padding, PaddingState::kZero);
    EXPECT_TRUE(inspection.problems.empty());

    const dsf::ConversionOutcome repaired = dsf::RepairInPlace(file, FixingTheHeader());
    ASSERT_TRUE(repaired.Converted());
    EXPECT_EQ(repaired.changedBytes, 2 * kShortPadding);
    EXPECT_TRUE(repaired.headerFixes.empty());
    const Bytes after = dsftest::ReadFile(file);
    EXPECT_EQ(Get(after, kDataSizeAt), 12 + fixture.sampleData.size());
    EXPECT_TRUE(std::equal(after.end() - 12, after.end(), original.end() - 12));
}

}  // namespace

namespace {

// Counting and silencing go a word at a time: every byte value, at every place in a word and
// in the bytes left over after the last whole word, must be taken as it is. The callback gets
// one byte of value among bytes of 0x80 (only the top bit set) and 0x01, and a label for it.
void ForEachByteAtEachPlace(
    const std::function<void(int value, std::size_t place, std::string bytes,
                             const std::string& label)>& each) {
    for (int value = 0; value < 256; ++value) {
        for (std::size_t size = 1; size <= 19; ++size) {
            for (std::size_t place = 0; place < size; ++place) {
                std::string bytes(size, static_cast<char>(place % 2 == 0 ? 0x80 : 0x01));
                bytes[place] = static_cast<char>(value);
                each(value, place, std::move(bytes),
                     "value " + std::to_string(value) + " at " + std::to_string(place) + " of " +
                         std::to_string(size));
            }
        }
    }
}

TEST(CountZeroBytesTest, CountsEachZeroWhateverItsNeighboursAndPlace) {
    ForEachByteAtEachPlace(
        [](int value, std::size_t, const std::string& bytes, const std::string& label) {
            EXPECT_EQ(dsf::CountZeroBytes(bytes), value == 0 ? 1u : 0u) << label;
        });
    EXPECT_EQ(dsf::CountZeroBytes(std::string(4099, '\0')), 4099u);
    EXPECT_EQ(dsf::CountZeroBytes({}), 0u);
}

// Silencing must change each 0x00 and nothing else.
TEST(SilenceZeroBytesTest, SilencesEachZeroAndLeavesEveryOtherByte) {
    ForEachByteAtEachPlace(
        [](int value, std::size_t place, std::string bytes, const std::string& label) {
            std::string expected = bytes;
            expected[place] = static_cast<char>(value == 0 ? dsf::kSilenceByte : value);

            EXPECT_EQ(dsf::SilenceZeroBytes(bytes), value == 0 ? 1u : 0u) << label;
            EXPECT_EQ(bytes, expected) << label;
        });
    std::string zeros(4099, '\0');
    EXPECT_EQ(dsf::SilenceZeroBytes(zeros), 4099u);
    EXPECT_EQ(zeros, std::string(4099, static_cast<char>(dsf::kSilenceByte)));
}

}  // namespace
