// Where the padding of each channel's last block lies in the sample data, worked out from
// the "fmt " chunk's layout fields and checked against the data chunk.
#pragma once

#include <cstdint>
#include <optional>

#include "dsf_format.h"

namespace dsf {

// Channel counts the format defines: mono up to 5.1.
inline constexpr std::uint32_t kMaxChannelCount = 6;

// The sample data is made of groups of one block per channel. Each channel's audio ends
// inside the last group, and the rest of that channel's last block is padding.
class PaddingLayout {
  public:
    PaddingLayout(std::uint64_t lastGroupBegin, std::uint32_t channelCount, std::uint64_t blockSize,
                  std::uint64_t paddingBytes);

    std::uint32_t ChannelCount() const { return channelCount_; }
    // Bytes of padding at the end of every channel's last block; 0 when there is none.
    std::uint64_t PaddingBytes() const { return paddingBytes_; }
    // File offsets of the padding of one channel (0-based): [PaddingBegin, PaddingEnd).
    std::uint64_t PaddingBegin(std::uint32_t channel) const;
    std::uint64_t PaddingEnd(std::uint32_t channel) const;

  private:
    std::uint64_t lastGroupBegin_;
    std::uint32_t channelCount_;
    std::uint64_t blockSize_;
    std::uint64_t paddingBytes_;
};

// Either the layout or the reason there is none.
struct LayoutCheck {
    std::optional<PaddingLayout> layout;
    LayoutProblem problem = LayoutProblem::kFieldsMissing;  // meaningful without a layout
};

// Checks the fields against the data chunk: 1 to 6 channels, 1 or 8 bits per sample. The audio of
// each channel takes ceil(samples / 8) bytes at 1 bit per sample, one byte per sample at 8 bits. A
// track with no samples and a single group of blocks is all padding; one with no sample data at all
// has none.
LayoutCheck CheckPaddingLayout(const std::optional<FmtFields>& fmt, const DataChunkLocation& data);

}  // namespace dsf
