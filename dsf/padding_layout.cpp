#include "padding_layout.h"

#include <algorithm>

namespace dsf {
namespace {

LayoutCheck Problem(LayoutProblem problem) {
    return {std::nullopt, problem};
}

// Bytes of audio per channel.
std::uint64_t AudioBytesPerChannel(const FmtFields& fmt) {
    return fmt.bitsPerSample == 8 ? fmt.sampleCount
                                  : fmt.sampleCount / 8 + (fmt.sampleCount % 8 != 0);
}

// True when a channel's audio of audioBytes ends inside the last of groups blocks. No samples
// in one block is a silent track written as one block of padding.
bool EndsInLastGroup(std::uint64_t audioBytes, std::uint64_t groups, std::uint64_t blockSize) {
    if (groups == 0) {
        return audioBytes == 0;
    }
    const std::uint64_t beforeLastGroup = (groups - 1) * blockSize;
    const bool inside = audioBytes > beforeLastGroup && audioBytes - beforeLastGroup <= blockSize;
    return inside || (groups == 1 && audioBytes == 0);
}

}  // namespace

PaddingLayout::PaddingLayout(std::uint64_t lastGroupBegin, std::uint32_t channelCount,
                             std::uint64_t blockSize, std::uint64_t paddingBytes)
    : lastGroupBegin_(lastGroupBegin),
      channelCount_(channelCount),
      blockSize_(blockSize),
      paddingBytes_(paddingBytes) {}

std::uint64_t PaddingLayout::PaddingEnd(std::uint32_t channel) const {
    return lastGroupBegin_ + (std::uint64_t{channel} + 1) * blockSize_;
}

std::uint64_t PaddingLayout::PaddingBegin(std::uint32_t channel) const {
    return PaddingEnd(channel) - paddingBytes_;
}

LayoutCheck CheckPaddingLayout(const std::optional<FmtFields>& fmt, const DataChunkLocation& data) {
    if (!fmt) {
        return Problem(LayoutProblem::kFieldsMissing);
    }
    if (fmt->channelCount < 1 || fmt->channelCount > kMaxChannelCount) {
        return Problem(LayoutProblem::kChannelCount);
    }
    if (fmt->bitsPerSample != 1 && fmt->bitsPerSample != 8) {
        return Problem(LayoutProblem::kBitsPerSample);
    }
    if (fmt->blockSize == 0) {
        return Problem(LayoutProblem::kBlockSize);
    }
    // At most 6 times a 32-bit size: no overflow.
    const std::uint64_t groupSize = std::uint64_t{fmt->channelCount} * fmt->blockSize;
    const std::uint64_t sampleBytes = data.SampleDataSize();
    if (sampleBytes % groupSize != 0) {
        return Problem(LayoutProblem::kPartialGroup);
    }
    const std::uint64_t groups = sampleBytes / groupSize;
    const std::uint64_t audioBytes = AudioBytesPerChannel(*fmt);
    if (!EndsInLastGroup(audioBytes, groups, fmt->blockSize)) {
        return Problem(LayoutProblem::kSampleCount);
    }
    if (groups == 0) {
        return {PaddingLayout(data.sampleDataBegin, fmt->channelCount, 0, 0), {}};
    }
    const std::uint64_t beforeLastGroup = (groups - 1) * fmt->blockSize;
    const std::uint64_t padding =
        fmt->blockSize - (audioBytes - std::min(audioBytes, beforeLastGroup));
    const std::uint64_t lastGroupBegin = data.sampleDataEnd - groupSize;
    return {PaddingLayout(lastGroupBegin, fmt->channelCount, fmt->blockSize, padding), {}};
}

}  // namespace dsf
