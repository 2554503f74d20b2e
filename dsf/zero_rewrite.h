// The byte work shared by the converted copy and the repair in place: which ranges of a file
// a mode rewrites, and making the 0x00 bytes in them DSD silence.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <istream>
#include <optional>
#include <system_error>
#include <vector>

#include "dsf_format.h"
#include "padding_layout.h"
#include "tail_silencer.h"

namespace dsf {

// A byte range of the file, [begin, end).
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// What a mode rewrites in a file: its byte ranges, or why there are none to be found.
struct RewritePlan {
    std::vector<ByteRange> ranges;
    // Window mode: the channels whose padding begins before the window (0 when the layout
    // fields do not add up).
    std::uint32_t channelsMissed = 0;
    std::optional<LayoutProblem> layoutProblem;  // padding-only mode without a layout
};
RewritePlan PlanRewrite(const ScanResult& scan, SilenceMode mode);

// Reads the structures of the open file from its start; no data chunk when they cannot be
// read. Leaves the stream usable.
ScanResult ScanOpenFile(std::istream& file);
// The size of the open file; nothing when the stream cannot tell.
std::optional<std::uint64_t> SizeOfOpenFile(std::istream& file);

// The 0x00 bytes in the ranges; nothing when they cannot be read (errno tells why).
std::optional<std::uint64_t> CountZerosIn(std::istream& file, const std::vector<ByteRange>& ranges);

// Makes every 0x00 in the ranges kSilenceByte, a piece of at most 64 KiB at a time; a piece
// without a zero is not written. The number of bytes changed, or the error that stopped it.
struct SilenceResult {
    std::uint64_t changedBytes = 0;
    std::error_code error;
};
SilenceResult SilenceZerosIn(std::iostream& file, const std::vector<ByteRange>& ranges);

}  // namespace dsf
