// Where the padding of each channel lies in the sample data, worked out from the "fmt "
// chunk's layout fields and checked against the data chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dsf_format.h"

namespace dsf {

// Channel counts the format defines: mono up to 5.1.
inline constexpr std::uint32_t kMaxChannelCount = 6;

// A byte range of the file, [begin, end).
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    std::uint64_t Size() const { return end - begin; }
    bool operator==(const ByteRange&) const = default;
};

// The sample data is made of groups of one block per channel. Each channel's audio ends in
// one group, and the rest of that channel's block is padding; so is each of its blocks in
// the groups after it, which some writers add (whole blocks past the sample count).
class PaddingLayout {
  public:
    PaddingLayout(std::uint64_t sampleDataBegin, std::uint32_t channelCount,
                  std::uint64_t blockSize, std::uint64_t groups, std::uint64_t audioBytes);

    std::uint32_t ChannelCount() const { return channelCount_; }
    std::uint64_t BlockSize() const { return blockSize_; }
    // Bytes of padding of every channel, in all its blocks; 0 when there is none.
    std::uint64_t PaddingBytes() const;
    // Groups after the one the samples end in: whole blocks of padding for every channel.
    std::uint64_t ExtraGroups() const;
    // The padding of one channel (0-based), in file order: the rest of the block its audio
    // ends in, then its block in each later group. Empty when the channel has none.
    std::vector<ByteRange> PaddingOf(std::uint32_t channel) const;
    // The first byte of a channel's padding; the end of its last block when it has none.
    std::uint64_t PaddingBegin(std::uint32_t channel) const;
    // The channel's audio in its last block that holds any: [block begin, audio end).
    // Nothing for a track without samples.
    std::optional<ByteRange> LastAudioBlock(std::uint32_t channel) const;
    // The group of blocks the audio ends in, every channel's block of it; empty without
    // sample data.
    ByteRange LastAudioGroupRange() const;

  private:
    std::uint64_t BlockBegin(std::uint64_t group, std::uint32_t channel) const;
    // The group the audio ends in (0 for a track without samples).
    std::uint64_t LastAudioGroup() const;
    // Bytes of audio in the last block that holds audio.
    std::uint64_t AudioInLastBlock() const;

    std::uint64_t sampleDataBegin_;
    std::uint32_t channelCount_;
    std::uint64_t blockSize_;
    std::uint64_t groups_;
    std::uint64_t audioBytes_;
};

// Either the layout or the reason there is none.
struct LayoutCheck {
    std::optional<PaddingLayout> layout;
    LayoutProblem problem = LayoutProblem::kFieldsMissing;  // meaningful without a layout
};

// Bytes of audio per channel: the sample count is in one-bit samples whatever the bits per
// sample (8 says only that each byte holds its samples most significant bit first), so a
// channel's audio takes ceil(samples / 8) bytes.
std::uint64_t AudioBytesPerChannel(const FmtFields& fmt);

// Checks the fields against the data chunk: 1 to 6 channels, 1 or 8 bits per sample, a whole
// number of groups of blocks, and samples that end in one of them. A track with no samples
// has padding only (or nothing at all without sample data).
LayoutCheck CheckPaddingLayout(const std::optional<FmtFields>& fmt, const DataChunkLocation& data);

}  // namespace dsf
