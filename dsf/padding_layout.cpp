#include "padding_layout.h"

#include <algorithm>

namespace dsf {
namespace {

LayoutCheck Problem(LayoutProblem problem) {
    return {std::nullopt, problem};
}

std::uint64_t BlocksFor(std::uint64_t bytes, std::uint64_t blockSize) {
    return bytes / blockSize + (bytes % blockSize != 0);
}

}  // namespace

std::uint64_t AudioBytesPerChannel(const FmtFields& fmt) {
    return fmt.sampleCount / 8 + (fmt.sampleCount % 8 != 0);
}

PaddingLayout::PaddingLayout(std::uint64_t sampleDataBegin, std::uint32_t channelCount,
                             std::uint64_t blockSize, std::uint64_t groups,
                             std::uint64_t audioBytes)
    : sampleDataBegin_(sampleDataBegin),
      channelCount_(channelCount),
      blockSize_(blockSize),
      groups_(groups),
      audioBytes_(audioBytes) {}

std::uint64_t PaddingLayout::BlockBegin(std::uint64_t group, std::uint32_t channel) const {
    return sampleDataBegin_ + (group * channelCount_ + channel) * blockSize_;
}

std::uint64_t PaddingLayout::LastAudioGroup() const {
    const std::uint64_t audioBlocks = BlocksFor(audioBytes_, blockSize_);
    return audioBlocks == 0 ? 0 : audioBlocks - 1;
}

std::uint64_t PaddingLayout::AudioInLastBlock() const {
    return audioBytes_ - LastAudioGroup() * blockSize_;
}

std::uint64_t PaddingLayout::PaddingBytes() const {
    return groups_ * blockSize_ - audioBytes_;
}

std::uint64_t PaddingLayout::ExtraGroups() const {
    return groups_ == 0 ? 0 : groups_ - 1 - LastAudioGroup();
}

std::uint64_t PaddingLayout::PaddingBegin(std::uint32_t channel) const {
    if (groups_ == 0) {
        return sampleDataBegin_;
    }
    return BlockBegin(LastAudioGroup(), channel) + AudioInLastBlock();
}

std::vector<ByteRange> PaddingLayout::PaddingOf(std::uint32_t channel) const {
    std::vector<ByteRange> ranges;
    if (groups_ == 0) {
        return ranges;
    }
    const std::uint64_t last = LastAudioGroup();
    const std::uint64_t blockEnd = BlockBegin(last, channel) + blockSize_;
    if (PaddingBegin(channel) < blockEnd) {
        ranges.push_back({PaddingBegin(channel), blockEnd});
    }
    for (std::uint64_t group = last + 1; group < groups_; ++group) {
        ranges.push_back({BlockBegin(group, channel), BlockBegin(group, channel) + blockSize_});
    }
    return ranges;
}

std::optional<ByteRange> PaddingLayout::LastAudioBlock(std::uint32_t channel) const {
    if (audioBytes_ == 0) {
        return std::nullopt;
    }
    const std::uint64_t begin = BlockBegin(LastAudioGroup(), channel);
    return ByteRange{begin, begin + AudioInLastBlock()};
}

ByteRange PaddingLayout::LastAudioGroupRange() const {
    if (groups_ == 0) {
        return {sampleDataBegin_, sampleDataBegin_};
    }
    const std::uint64_t begin = BlockBegin(LastAudioGroup(), 0);
    return {begin, begin + channelCount_ * blockSize_};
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
    if (BlocksFor(audioBytes, fmt->blockSize) > groups) {
        return Problem(LayoutProblem::kSampleCount);
    }
    return {
        PaddingLayout(data.sampleDataBegin, fmt->channelCount, fmt->blockSize, groups, audioBytes),
        {}};
}

}  // namespace dsf
