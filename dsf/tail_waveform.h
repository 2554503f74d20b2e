// A picture of the end of each channel as a player hears it: the audio-band level of the last
// moments before the sample count and of the padding after it, up to the end of the data
// chunk, both as the bytes are and as the padding-only repair would write them. A player that
// plays the padding hears a step to full negative scale where 0x00 begins; after the repair
// the same music ends in silence.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "dsf_inspect.h"
#include "padding_diagnosis.h"
#include "tail_silencer.h"

namespace dsf {

// The speaker a channel feeds, as the "fmt " chunk's channel type assigns them.
enum class Speaker { kLeft, kRight, kCenter, kLowFrequency, kLeftSurround, kRightSurround };

// The speakers of the channels in their order, for the channel types the format defines (1
// mono to 7 for 5.1); empty for any other type, or one that names another number of channels.
std::vector<Speaker> SpeakersOf(std::uint32_t channelType, std::uint32_t channelCount);

// One level per byte: a byte holds 8 one-bit samples.
inline constexpr std::int64_t kSamplesPerValue = 8;
// The longest stretch before the sample count a picture is made of: enough to see the music
// the padding follows, and few enough levels for six channels at the highest rate to be held
// and drawn at once.
inline constexpr std::chrono::milliseconds kLongestTailView{250};

// Levels of one channel, -1 for full negative scale (a run of 0x00) to +1 (a run of 0xFF), 0
// for DSD silence (0x69): as the bytes are, and as the padding-only repair would write them.
struct ChannelLevels {
    std::vector<float> before;
    std::vector<float> after;
};

// Times are counted in one-bit samples from the sample count, negative before it.
struct TailWaveform {
    std::uint32_t sampleRate = 0;
    std::uint64_t sampleCount = 0;
    std::vector<Speaker> speakers;  // empty when the channel type does not name them
    std::vector<ChannelLevels> channels;
    // The moment level i of every channel stands for is firstLevelAt + i * kSamplesPerValue:
    // the middle of the span its low-pass filter weighs.
    std::int64_t firstLevelAt = 0;
    // The end of every channel's last block: the view runs from firstLevelAt to here.
    std::int64_t viewEnd = 0;
    // Where blocks begin in view, the end of the last one included; the same for every channel.
    std::vector<std::int64_t> blockBoundaries;

    std::size_t LevelCount() const;
    std::int64_t LevelAt(std::size_t level) const {
        return firstLevelAt + static_cast<std::int64_t>(level) * kSamplesPerValue;
    }
    double Milliseconds(std::int64_t samplesFromCount) const;
};

// The picture, or why there is none: a candidate the inspection refuses (inspection says
// why), or one the padding-only mode refuses or cannot read (failure and its details, as a
// conversion's outcome gives them).
struct TailWaveformOutcome {
    std::optional<TailWaveform> waveform;
    Inspection inspection;
    std::optional<FailureCause> failure;
    LayoutProblem layoutProblem = LayoutProblem::kFieldsMissing;  // with kLayout
    std::error_code error;                                        // with kSystemError
};

// The levels of every channel from `before` ahead of the sample count (at most
// kLongestTailView; less in a shorter track) to the end of its last block, as a player that
// plays the padding hears them. "after" makes the bytes the padding-only repair's own plan
// rewrites into what it writes, so that the picture cannot disagree with the repair. Reads
// the header, what the plan reads, and the groups of blocks in view: a long file costs no
// more than a short one. The file is only read.
TailWaveformOutcome ReadTailWaveform(const std::filesystem::path& path,
                                     std::chrono::milliseconds before);

// The levels of bytes, from the first whose filter has all it weighs: each is the mean of two
// moving means of filterBytes bytes one after the other (a triangle over 2 * filterBytes - 1
// bytes), counted in ones. Its middle lies filterBytes - 1.5 bytes before the end of the byte
// it is given for. The order of the bits in a byte does not change it: every span it weighs
// begins and ends at a byte's edge.
std::vector<float> LowPassLevels(std::span<const char> bytes, std::size_t filterBytes);

// The bytes each moving mean weighs at a sampling rate: 64 samples at 2.8224 MHz, the same
// length of time at the higher rates.
std::size_t FilterBytesFor(std::uint32_t sampleRate);

}  // namespace dsf
