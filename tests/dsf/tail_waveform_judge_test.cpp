// The levels of a track's end checked against a DSD decoder nobody here wrote: FFmpeg's. It
// trims playback to the sample count, so it is given copies whose count covers the whole data
// chunk, and then plays the padding as a player that plays whole blocks does. Both decoders
// low-pass the one-bit stream, each with its own filter, so they are compared by their mean
// over each half millisecond, where the filters' shapes no longer tell: every window of the
// view, the ones across the sample count and the step to 0x00 included, since both decoders
// see the same bytes there. Skips when ffmpeg is not installed (the set-up installs it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dsf_writer.h"
#include "outside_judges.h"
#include "recording_prompts.h"
#include "tail_silencer.h"
#include "tail_waveform.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;

constexpr std::uint32_t kBlock = 4096;
constexpr std::size_t kSampleCountAt = 64;
constexpr std::size_t kDataSizeAt = 84;
constexpr double kTolerance = 0.15;

void PutSampleCount(Bytes& file, std::uint64_t count) {
    for (std::size_t i = 0; i < 8; ++i) {
        file[kSampleCountAt + i] = static_cast<std::uint8_t>(count >> (8 * i));
    }
}

// The file with a sample count that covers every byte of its data chunk.
fs::path PlayingEverything(const fs::path& file, std::uint32_t channels, const fs::path& to) {
    Bytes bytes = dsftest::ReadFile(file);
    std::uint64_t chunkSize = 0;
    for (std::size_t i = 8; i-- > 0;) {
        chunkSize = (chunkSize << 8) | bytes[kDataSizeAt + i];
    }
    const std::uint64_t sampleBytes = chunkSize - 12;
    PutSampleCount(bytes, sampleBytes / channels * 8);
    dsftest::WriteFile(to, bytes);
    return to;
}

// The decoder's output, one channel after another: FFmpeg gives one level per byte of each
// channel, interleaved.
std::vector<std::vector<float>> Decoded(const fs::path& dsf, std::uint32_t channels,
                                        const fs::path& pcm) {
    const std::optional<Bytes> raw = dsftest::Decode(dsf, pcm);
    if (!raw) {
        return {};
    }
    std::vector<std::vector<float>> levels(channels);
    for (std::size_t at = 0; at + 4 <= raw->size(); at += 4) {
        float level = 0;
        std::memcpy(&level, raw->data() + at, sizeof level);
        levels[(at / 4) % channels].push_back(level);
    }
    return levels;
}

// How FFmpeg's filter answers, measured rather than assumed: a step from DSD silence to full
// negative scale at a byte's edge. Its delay is how many levels late the step's midpoint
// comes out, its gain the level it settles at over 0x00 (FFmpeg gives -1 for full scale).
struct Response {
    double delayLevels = 0;
    double gain = 0;
};

std::optional<Response> MeasureResponse(std::uint32_t rate, const fs::path& dir) {
    constexpr std::size_t kStep = 3 * kBlock + 1000;
    Bytes channel(4 * kBlock, 0x69);
    std::fill(channel.begin() + kStep, channel.end(), 0);
    dsftest::DsfFixture fixture;
    fixture.sampleRate = rate;
    fixture.channels = 1;
    fixture.sampleData = channel;
    dsftest::WriteFile(dir / "step.dsf", dsftest::BuildDsf(fixture));
    const auto levels = Decoded(dir / "step.dsf", 1, dir / "step.pcm");
    if (levels.empty() || levels[0].size() != channel.size()) {
        return std::nullopt;
    }
    const std::vector<float>& out = levels[0];
    Response response;
    response.gain = -out[kStep + 500];
    const double half = -response.gain / 2;
    for (std::size_t k = kStep; k + 1 < out.size(); ++k) {
        if (out[k] >= half && out[k + 1] < half) {
            const double fraction = (out[k] - half) / (out[k] - out[k + 1]);
            response.delayLevels = static_cast<double>(k) + fraction - kStep;
            break;
        }
    }
    return response;
}

// The means of half-millisecond windows over the view: the waveform's levels and the
// decoder's, the latter moved back by its delay and divided by its gain. Level k of FFmpeg
// then stands for the moment 8 (k - delay) samples from the channel's start.
struct WindowMeans {
    double from = 0;  // ms from the sample count
    double ours = 0;
    double theirs = 0;
};

std::vector<WindowMeans> CompareWindows(const dsf::TailWaveform& waveform,
                                        const std::vector<float>& ours,
                                        const std::vector<float>& theirs,
                                        const Response& response) {
    const double window = waveform.sampleRate / 2000.0;  // samples in half a millisecond
    const auto count = static_cast<double>(waveform.sampleCount);
    std::vector<WindowMeans> windows;
    const double first = static_cast<double>(waveform.firstLevelAt);
    const double last = static_cast<double>(waveform.LevelAt(ours.size() - 1));
    for (double from = first; from + window <= last; from += window) {
        double oursSum = 0;
        std::size_t oursCount = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const auto at = static_cast<double>(waveform.LevelAt(i));
            if (at >= from && at < from + window) {
                oursSum += ours[i];
                ++oursCount;
            }
        }
        double theirsSum = 0;
        std::size_t theirsCount = 0;
        for (std::size_t k = 0; k < theirs.size(); ++k) {
            const double at = 8.0 * (static_cast<double>(k) - response.delayLevels) - count;
            if (at >= from && at < from + window) {
                theirsSum += theirs[k] / response.gain;
                ++theirsCount;
            }
        }
        if (oursCount > 0 && theirsCount > 0) {
            windows.push_back({waveform.Milliseconds(static_cast<std::int64_t>(from)),
                               oursSum / static_cast<double>(oursCount),
                               theirsSum / static_cast<double>(theirsCount)});
        }
    }
    return windows;
}

double LargestDifference(const std::vector<WindowMeans>& windows) {
    double largest = 0;
    for (const WindowMeans& w : windows) {
        largest = std::max(largest, std::abs(w.ours - w.theirs));
    }
    return largest;
}

struct Track {
    const char* name;
    std::uint32_t channels;
    std::uint32_t sampleRate;
    std::uint32_t bitsPerSample;
    std::uint64_t audioBytes;       // per channel
    std::uint8_t paddingByte;       // 0x00 as most writers pad, 0x69 when already silent
    std::uint32_t samplesCutShort;  // the count ends this many samples before a byte's end
};

void PrintTo(const Track& track, std::ostream* out) {
    *out << track.name;
}

// Each channel a tone of its own pitch, then the padding up to the end of its last block.
Bytes BuildTrack(const Track& track) {
    const std::uint64_t groups = (track.audioBytes + kBlock - 1) / kBlock;
    std::vector<Bytes> channels;
    for (std::uint32_t channel = 0; channel < track.channels; ++channel) {
        const double hertz = 700.0 + 450.0 * channel;
        Bytes bytes = dsftest::ModulatedTone(groups * kBlock, hertz / track.sampleRate, 0.5,
                                             track.bitsPerSample == 8);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(track.audioBytes), bytes.end(),
                  track.paddingByte);
        channels.push_back(std::move(bytes));
    }
    dsftest::DsfFixture fixture;
    fixture.channels = track.channels;
    fixture.sampleRate = track.sampleRate;
    fixture.bitsPerSample = track.bitsPerSample;
    fixture.sampleCount = track.audioBytes * 8 - track.samplesCutShort;
    fixture.sampleData = dsftest::Interleaved(channels, kBlock);
    return dsftest::BuildDsf(fixture);
}

constexpr std::uint32_t kDsd64 = 2822400;
constexpr std::uint32_t kDsd128 = 5644800;

const Track kTracks[] = {
    {"MonoDsd64", 1, kDsd64, 1, 3 * kBlock + 1234, 0x00, 0},
    {"StereoDsd64", 2, kDsd64, 1, 4 * kBlock + 700, 0x00, 3},
    {"StereoDsd128", 2, kDsd128, 1, 6 * kBlock + 2500, 0x00, 0},
    {"SixChannelsDsd64", 6, kDsd64, 1, 3 * kBlock + 3000, 0x00, 5},
    {"SixChannelsDsd128", 6, kDsd128, 1, 5 * kBlock + 100, 0x00, 0},
    {"Stereo8BitDsd64", 2, kDsd64, 8, 4 * kBlock + 2000, 0x00, 0},
    {"StereoAlreadySilent", 2, kDsd64, 1, 4 * kBlock + 1500, 0x69, 0},
};

class TailWaveformJudgeTest : public testing::TestWithParam<Track> {
  protected:
    void SetUp() override {
        if (!dsftest::HaveFfmpeg()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
    }

    // The waveform of source against FFmpeg's decoding of source and of its padding-only
    // copy, both made to play their padding.
    void ExpectAgreement(const fs::path& source, std::uint32_t channels, std::uint32_t rate) {
        const std::optional<Response> response = MeasureResponse(rate, dir.path());
        ASSERT_TRUE(response) << "ffmpeg could not decode the step";
        // A gain far from 1 would be another decoder than the one these means were set for.
        ASSERT_NEAR(response->gain, 1.0, 0.05);

        const dsf::TailWaveformOutcome outcome =
            dsf::ReadTailWaveform(source, std::chrono::milliseconds(20));
        ASSERT_TRUE(outcome.waveform) << "no waveform";
        const dsf::TailWaveform& waveform = *outcome.waveform;
        ASSERT_EQ(waveform.channels.size(), channels);

        dsftest::RecordingPrompts prompts;
        const dsf::ConversionOutcome copy =
            dsftest::Convert(source, dir / "out", prompts, dsf::SilenceMode::kPaddingOnly);
        ASSERT_TRUE(copy.Converted());
        const auto before = Decoded(PlayingEverything(source, channels, dir / "before.dsf"),
                                    channels, dir / "before.pcm");
        const auto after = Decoded(PlayingEverything(copy.output, channels, dir / "after.dsf"),
                                   channels, dir / "after.pcm");
        ASSERT_EQ(before.size(), channels) << "ffmpeg could not decode the track";
        ASSERT_EQ(after.size(), channels);

        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            SCOPED_TRACE("channel " + std::to_string(channel));
            const dsf::ChannelLevels& levels = waveform.channels[channel];
            const auto beforeWindows =
                CompareWindows(waveform, levels.before, before[channel], *response);
            const auto afterWindows =
                CompareWindows(waveform, levels.after, after[channel], *response);
            // 20 ms before the count and the padding after it, half a millisecond a window.
            ASSERT_GE(beforeWindows.size(), 40u);
            EXPECT_LE(LargestDifference(beforeWindows), kTolerance);
            EXPECT_LE(LargestDifference(afterWindows), kTolerance);
        }
    }

    dsftest::TempDir dir;
};

TEST_P(TailWaveformJudgeTest, LevelsAgreeWithFfmpegBeforeAndAfterTheRepair) {
    const Track& track = GetParam();
    const fs::path source = dir / "t.dsf";
    dsftest::WriteFile(source, BuildTrack(track));
    ExpectAgreement(source, track.channels, track.sampleRate);
}

TEST(TailWaveformJudge, AlreadySilentPaddingDrawsTheSameTraceTwice) {
    dsftest::TempDir dir;
    const fs::path source = dir / "t.dsf";
    dsftest::WriteFile(source, BuildTrack(kTracks[6]));
    const auto outcome = dsf::ReadTailWaveform(source, std::chrono::milliseconds(20));
    ASSERT_TRUE(outcome.waveform);
    for (const dsf::ChannelLevels& levels : outcome.waveform->channels) {
        EXPECT_FALSE(levels.before.empty());
        EXPECT_EQ(levels.before, levels.after);
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, TailWaveformJudgeTest, testing::ValuesIn(kTracks),
                         [](const auto& info) { return std::string(info.param.name); });

// The comparison tells the padding as it is from the padding repaired, so an agreement above
// says which bytes the levels were made of: with the traces swapped, the windows over the
// padding differ by about full scale.
TEST(TailWaveformJudge, SwappedTracesDisagree) {
    if (!dsftest::HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    dsftest::TempDir dir;
    const Track& track = kTracks[1];
    const fs::path source = dir / "t.dsf";
    dsftest::WriteFile(source, BuildTrack(track));
    const std::optional<Response> response = MeasureResponse(track.sampleRate, dir.path());
    ASSERT_TRUE(response);
    const auto outcome = dsf::ReadTailWaveform(source, std::chrono::milliseconds(20));
    ASSERT_TRUE(outcome.waveform);
    const auto before =
        Decoded(PlayingEverything(source, 2, dir / "before.dsf"), 2, dir / "before.pcm");
    ASSERT_EQ(before.size(), 2u);
    const auto windows = CompareWindows(*outcome.waveform, outcome.waveform->channels[0].after,
                                        before[0], *response);
    EXPECT_GT(LargestDifference(windows), 0.8);
}

// The real files whose padding is 0x00, and one whose padding is already silent.
TEST(TailWaveformJudge, RealFilesAgreeWithFfmpeg) {
    if (!dsftest::HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const fs::path folder = HUSHTAIL_REAL_DATA_DIR;
    int checked = 0;
    for (const char* name :
         {"dsd2dxd-test_1kHz_stereo_128.dsf", "dsd2dxd-test_pinknoise_mono_128.dsf",
          "dsd2dxd-test_1kHz_mono_p.dsf"}) {
        if (!fs::exists(folder / name)) {
            continue;
        }
        SCOPED_TRACE(name);
        dsftest::TempDir dir;
        const auto outcome = dsf::ReadTailWaveform(folder / name, std::chrono::milliseconds(20));
        ASSERT_TRUE(outcome.waveform);
        const dsf::TailWaveform& waveform = *outcome.waveform;
        const auto channels = static_cast<std::uint32_t>(waveform.channels.size());
        const std::optional<Response> response = MeasureResponse(waveform.sampleRate, dir.path());
        ASSERT_TRUE(response);
        dsftest::RecordingPrompts prompts;
        const auto copy =
            dsftest::Convert(folder / name, dir / "out", prompts, dsf::SilenceMode::kPaddingOnly);
        ASSERT_TRUE(copy.Converted());
        const auto before = Decoded(PlayingEverything(folder / name, channels, dir / "b.dsf"),
                                    channels, dir / "b.pcm");
        const auto after = Decoded(PlayingEverything(copy.output, channels, dir / "a.dsf"),
                                   channels, dir / "a.pcm");
        ASSERT_EQ(before.size(), channels);
        ASSERT_EQ(after.size(), channels);
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            const dsf::ChannelLevels& levels = waveform.channels[channel];
            EXPECT_LE(LargestDifference(
                          CompareWindows(waveform, levels.before, before[channel], *response)),
                      kTolerance);
            EXPECT_LE(LargestDifference(
                          CompareWindows(waveform, levels.after, after[channel], *response)),
                      kTolerance);
        }
        ++checked;
    }
    if (checked == 0) {
        GTEST_SKIP() << "no files in " << folder;
    }
}

}  // namespace
