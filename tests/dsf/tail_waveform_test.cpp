// The levels of a track's end: their filter, the view they cover, the repair they show, and
// the files they refuse as the padding-only mode does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "dsf_writer.h"
#include "tail_waveform.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;
using std::chrono::milliseconds;

constexpr std::uint32_t kBlock = 4096;

std::vector<char> Repeated(std::uint8_t byte, std::size_t count) {
    return std::vector<char>(count, static_cast<char>(byte));
}

TEST(LowPassLevels, FullScaleAndSilence) {
    struct Case {
        std::uint8_t byte;
        float level;
    };
    for (const Case& c : {Case{0x00, -1.0f}, Case{0xFF, 1.0f}, Case{0x69, 0.0f}, Case{0x96, 0.0f},
                          Case{0x0F, 0.0f}, Case{0x01, -0.75f}}) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::vector<float> levels = dsf::LowPassLevels(Repeated(c.byte, 100), 8);
        // One level for every byte from the first whose filter has 15 bytes before it.
        ASSERT_EQ(levels.size(), 100u - 14u);
        for (const float level : levels) {
            ASSERT_FLOAT_EQ(level, c.level);
        }
    }
}

// The header puts a level's moment filterBytes - 1.5 bytes before the end of its byte: around
// a step at a byte's edge, the two levels 4 samples either side of it are mirror images.
TEST(LowPassLevels, StepIsCentredWhereTheLevelsSayItIs) {
    for (const std::size_t filter : {1u, 8u, 16u, 35u}) {
        SCOPED_TRACE(filter);
        constexpr std::size_t kStep = 200;
        std::vector<char> bytes = Repeated(0x69, 400);
        std::fill(bytes.begin() + kStep, bytes.end(), '\0');
        const std::vector<float> levels = dsf::LowPassLevels(bytes, filter);
        // Level i is given for byte i + 2 * filter - 2, its moment 8 * (that - filter) + 12
        // samples from the start; the step lies at 8 * kStep, 4 samples after the moment of
        // level kStep - filter.
        const std::size_t early = kStep - filter;
        EXPECT_NEAR(levels[early] + levels[early + 1], -1.0f, 1e-6);
        EXPECT_GT(levels[early], -0.5f);
        EXPECT_LT(levels[early + 1], -0.5f);
        // The first level that weighs the step's bytes only, and the last before it.
        EXPECT_FLOAT_EQ(levels[kStep], -1.0f);
        EXPECT_GT(levels[kStep - 1], -1.0f);
        EXPECT_FLOAT_EQ(levels[kStep - 2 * filter + 1], 0.0f);
        EXPECT_LT(levels[kStep - 2 * filter + 2], 0.0f);
    }
}

TEST(LowPassLevels, FewerBytesThanTheFilterWeighsGiveNone) {
    EXPECT_TRUE(dsf::LowPassLevels(Repeated(0, 14), 8).empty());
    EXPECT_EQ(dsf::LowPassLevels(Repeated(0, 15), 8).size(), 1u);
}

TEST(SpeakersOf, ChannelTypesOfTheFormat) {
    using enum dsf::Speaker;
    struct Case {
        std::uint32_t type;
        std::uint32_t channels;
        std::vector<dsf::Speaker> speakers;
    };
    const Case cases[] = {
        {1, 1, {kCenter}},
        {2, 2, {kLeft, kRight}},
        {3, 3, {kLeft, kRight, kCenter}},
        {4, 4, {kLeft, kRight, kLeftSurround, kRightSurround}},
        {5, 4, {kLeft, kRight, kCenter, kLowFrequency}},
        {6, 5, {kLeft, kRight, kCenter, kLeftSurround, kRightSurround}},
        {7, 6, {kLeft, kRight, kCenter, kLowFrequency, kLeftSurround, kRightSurround}},
        // A type that names another number of channels than the file has, or none.
        {2, 1, {}},
        {7, 5, {}},
        {0, 2, {}},
        {8, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.channels));
        EXPECT_EQ(dsf::SpeakersOf(c.type, c.channels), c.speakers);
    }
}

class TailWaveformTest : public testing::Test {
  protected:
    fs::path Write(const Bytes& bytes, const std::string& name = "t.dsf") {
        const fs::path path = dir / name;
        dsftest::WriteFile(path, bytes);
        return path;
    }

    dsftest::TempDir dir;
};

// Stereo, 5 groups: each channel's audio ends 1500 bytes into its last block, and 0x00 fills
// the rest of it.
dsftest::DsfFixture PaddedStereo(std::uint64_t audioBytes = 4 * kBlock + 1500,
                                 std::uint64_t groups = 5) {
    dsftest::DsfFixture fixture;
    fixture.sampleCount = audioBytes * 8;
    fixture.sampleData = dsftest::BlockedSampleData(2, kBlock, audioBytes, groups);
    return fixture;
}

// The levels whose filter weighs bytes of the padding only, and those that weigh audio only.
struct Stretches {
    std::vector<std::size_t> padding;
    std::vector<std::size_t> audio;
};

Stretches StretchesOf(const dsf::TailWaveform& waveform) {
    // A level weighs 15 bytes (120 samples) around its moment at this rate.
    constexpr std::int64_t kReach = 60;
    Stretches stretches;
    for (std::size_t i = 0; i < waveform.LevelCount(); ++i) {
        const std::int64_t at = waveform.LevelAt(i);
        if (at - kReach >= 0) {
            stretches.padding.push_back(i);
        } else if (at + kReach <= 0) {
            stretches.audio.push_back(i);
        }
    }
    return stretches;
}

TEST_F(TailWaveformTest, ZeroPaddingIsFullNegativeScaleBeforeAndSilenceAfter) {
    const dsf::TailWaveformOutcome outcome =
        dsf::ReadTailWaveform(Write(dsftest::BuildDsf(PaddedStereo())), milliseconds(20));
    ASSERT_TRUE(outcome.waveform);
    const dsf::TailWaveform& waveform = *outcome.waveform;
    EXPECT_EQ(waveform.sampleRate, 2822400u);
    EXPECT_EQ(waveform.sampleCount, (4 * kBlock + 1500) * 8);
    using enum dsf::Speaker;
    EXPECT_EQ(waveform.speakers, (std::vector{kLeft, kRight}));
    ASSERT_EQ(waveform.channels.size(), 2u);

    // From 20 ms before the count (within a level) to the end of the last block.
    const std::int64_t twentyMs = 2822400 / 50;
    EXPECT_GE(waveform.firstLevelAt, -twentyMs);
    EXPECT_LT(waveform.firstLevelAt, -twentyMs + dsf::kSamplesPerValue);
    EXPECT_EQ(waveform.viewEnd, std::int64_t{(kBlock - 1500) * 8});
    // The level last given weighs the last byte.
    EXPECT_EQ(waveform.LevelAt(waveform.LevelCount() - 1), waveform.viewEnd - 8 * 8 + 4);
    // 20 ms is 7056 bytes: the view begins in the third block from the end of each channel.
    EXPECT_EQ(waveform.blockBoundaries,
              (std::vector<std::int64_t>{-(4096 + 1500) * 8, -1500 * 8, (4096 - 1500) * 8}));

    const Stretches stretches = StretchesOf(waveform);
    ASSERT_FALSE(stretches.padding.empty());
    ASSERT_FALSE(stretches.audio.empty());
    for (const dsf::ChannelLevels& channel : waveform.channels) {
        ASSERT_EQ(channel.before.size(), waveform.LevelCount());
        ASSERT_EQ(channel.after.size(), waveform.LevelCount());
        for (const std::size_t i : stretches.padding) {
            ASSERT_EQ(channel.before[i], -1.0f) << i;
            ASSERT_EQ(channel.after[i], 0.0f) << i;
        }
        for (const std::size_t i : stretches.audio) {
            ASSERT_EQ(channel.before[i], channel.after[i]) << i;
        }
    }
    // Each channel's own audio, not the other's.
    EXPECT_NE(waveform.channels[0].before, waveform.channels[1].before);
}

// The writer counted a run of 0x00 at the end of the audio as samples: the repair silences it
// too, so "after" differs from "before" ahead of the count.
TEST_F(TailWaveformTest, ZeroRunInsideTheCountIsRepairedToo) {
    constexpr std::uint64_t kAudio = 2 * kBlock;
    constexpr std::uint64_t kRun = 40;
    dsftest::DsfFixture fixture = PaddedStereo(kAudio, 2);
    for (std::uint32_t channel = 0; channel < 2; ++channel) {
        const std::size_t end = (2 + channel + 1) * kBlock;
        fixture.sampleData[end - kRun - 1] = 0x5a;
        std::fill(fixture.sampleData.begin() + static_cast<std::ptrdiff_t>(end - kRun),
                  fixture.sampleData.begin() + static_cast<std::ptrdiff_t>(end), 0);
    }
    const dsf::TailWaveformOutcome outcome =
        dsf::ReadTailWaveform(Write(dsftest::BuildDsf(fixture)), milliseconds(5));
    ASSERT_TRUE(outcome.waveform);
    const dsf::TailWaveform& waveform = *outcome.waveform;
    // No padding: the view ends at the count.
    EXPECT_EQ(waveform.viewEnd, 0);
    for (const dsf::ChannelLevels& channel : waveform.channels) {
        EXPECT_FLOAT_EQ(channel.before.back(), -1.0f);
        EXPECT_FLOAT_EQ(channel.after.back(), 0.0f);
        // Well before the run, nothing changes.
        EXPECT_EQ(channel.before.front(), channel.after.front());
    }
}

TEST_F(TailWaveformTest, ShortTrackIsDrawnFromItsFirstByte) {
    // 3000 bytes of audio a channel: about 8.5 ms.
    const dsf::TailWaveformOutcome outcome =
        dsf::ReadTailWaveform(Write(dsftest::BuildDsf(PaddedStereo(3000, 1))), milliseconds(20));
    ASSERT_TRUE(outcome.waveform);
    // The first level whose filter has 15 bytes to weigh: byte 14.
    EXPECT_EQ(outcome.waveform->firstLevelAt, 14 * 8 - 64 + 12 - 3000 * 8);
    EXPECT_EQ(outcome.waveform->LevelCount(), kBlock - 14);
    EXPECT_EQ(outcome.waveform->blockBoundaries, (std::vector<std::int64_t>{(kBlock - 3000) * 8}));
}

TEST_F(TailWaveformTest, TrackWithoutSampleDataHasNothingToDraw) {
    dsftest::DsfFixture fixture;
    fixture.sampleCount = 0;
    const dsf::TailWaveformOutcome outcome =
        dsf::ReadTailWaveform(Write(dsftest::BuildDsf(fixture)), milliseconds(20));
    ASSERT_TRUE(outcome.waveform);
    EXPECT_EQ(outcome.waveform->channels.size(), 2u);
    EXPECT_EQ(outcome.waveform->LevelCount(), 0u);
}

// The view reads the last groups only, at offsets past 4 GiB too: a sparse 5 GiB file whose
// last group alone holds anything.
TEST_F(TailWaveformTest, LongFileIsReadAtItsEnd) {
    constexpr std::uint64_t kGroups = (5ULL << 30) / (2 * kBlock);
    constexpr std::uint64_t kAudio = (kGroups - 1) * kBlock + 2000;
    dsftest::DsfFixture fixture;
    fixture.sampleCount = kAudio * 8;
    fixture.sampleData = dsftest::BlockedSampleData(2, kBlock, 2000, 1);
    fixture.dataChunkSize = 12 + kGroups * 2 * kBlock;
    Bytes header = dsftest::BuildDsf(fixture);
    const Bytes lastGroup(header.begin() + dsftest::kSampleDataOffset, header.end());
    header.resize(dsftest::kSampleDataOffset);
    // The DSD chunk's total size, as the writer would give it.
    const std::uint64_t total = dsftest::kSampleDataOffset + kGroups * 2 * kBlock;
    for (std::size_t i = 0; i < 8; ++i) {
        header[12 + i] = static_cast<std::uint8_t>(total >> (8 * i));
    }
    const fs::path path = Write(header);
    fs::resize_file(path, total - lastGroup.size());
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(lastGroup.data()),
                  static_cast<std::streamsize>(lastGroup.size()));
    }
    const dsf::TailWaveformOutcome outcome = dsf::ReadTailWaveform(path, milliseconds(20));
    ASSERT_TRUE(outcome.waveform) << static_cast<int>(
        outcome.failure.value_or(dsf::FailureCause::kSystemError));
    const dsf::TailWaveform& waveform = *outcome.waveform;
    EXPECT_EQ(waveform.viewEnd, std::int64_t{(kBlock - 2000) * 8});
    // The groups before the last are sparse, all 0x00: full negative scale at the view's
    // start, the last group's audio, then its padding.
    for (const dsf::ChannelLevels& channel : waveform.channels) {
        EXPECT_FLOAT_EQ(channel.before.front(), -1.0f);
        EXPECT_FLOAT_EQ(channel.before.back(), -1.0f);
        EXPECT_FLOAT_EQ(channel.after.back(), 0.0f);
        EXPECT_TRUE(std::any_of(channel.before.begin(), channel.before.end(),
                                [](float level) { return level > -0.9f; }));
    }
}

// Whatever the padding-only mode refuses is not drawn, for the same reason.
TEST_F(TailWaveformTest, RefusesWhatThePaddingOnlyModeRefuses) {
    struct Case {
        const char* name;
        dsftest::DsfFixture fixture;
        dsf::LayoutProblem problem;
    };
    std::vector<Case> cases;
    {
        dsftest::DsfFixture fixture = PaddedStereo();
        fixture.blockSize = 2048;
        cases.push_back({"BlockSize", fixture, dsf::LayoutProblem::kBlockSize});
    }
    {
        // The last group holds audio in a block the count leaves out.
        dsftest::DsfFixture fixture = PaddedStereo(4 * kBlock + 1500, 6);
        fixture.sampleData[5 * 2 * kBlock + 10] = 0x33;
        cases.push_back({"AudioAfterCount", fixture, dsf::LayoutProblem::kAudioAfterCount});
    }
    {
        dsftest::DsfFixture fixture = PaddedStereo();
        fixture.sampleCount = 6 * kBlock * 8;
        cases.push_back({"CountPastData", fixture, dsf::LayoutProblem::kSampleCount});
    }
    {
        dsftest::DsfFixture fixture = PaddedStereo();
        fixture.sampleData.resize(fixture.sampleData.size() - 100);
        cases.push_back({"PartialGroup", fixture, dsf::LayoutProblem::kPartialGroup});
    }
    {
        dsftest::DsfFixture fixture = PaddedStereo();
        fixture.bitsPerSample = 4;
        cases.push_back({"BitsPerSample", fixture, dsf::LayoutProblem::kBitsPerSample});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dsf::TailWaveformOutcome outcome =
            dsf::ReadTailWaveform(Write(dsftest::BuildDsf(c.fixture)), milliseconds(20));
        EXPECT_TRUE(outcome.inspection.IsAccepted());
        EXPECT_FALSE(outcome.waveform);
        EXPECT_EQ(outcome.failure, dsf::FailureCause::kLayout);
        EXPECT_EQ(outcome.layoutProblem, c.problem);
    }
}

TEST_F(TailWaveformTest, RefusesWhatTheIntakeRefuses) {
    struct Case {
        const char* name;
        fs::path path;
        dsf::RejectReason reason;
    };
    dsftest::DsfFixture oddRate = PaddedStereo();
    oddRate.sampleRate = 44100;
    const Case cases[] = {
        {"Missing", dir / "missing.dsf", dsf::RejectReason::kUnreadable},
        {"Extension", Write(dsftest::BuildDsf(PaddedStereo()), "t.wav"),
         dsf::RejectReason::kExtension},
        {"NotDsf", Write(Bytes(5000, 'x'), "x.dsf"), dsf::RejectReason::kNotDsf},
        {"SampleRate", Write(dsftest::BuildDsf(oddRate), "r.dsf"), dsf::RejectReason::kSampleRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dsf::TailWaveformOutcome outcome = dsf::ReadTailWaveform(c.path, milliseconds(20));
        EXPECT_FALSE(outcome.waveform);
        EXPECT_EQ(outcome.inspection.rejection, c.reason);
        EXPECT_FALSE(outcome.failure);
    }
}

}  // namespace
