// The byte work shared by the converted copy and the repair in place: which ranges of a file
// a mode rewrites, and making the 0x00 bytes in them DSD silence.
#pragma once

#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "dsf_format.h"
#include "padding_layout.h"
#include "regular_file.h"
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
    // kNoSampleData or kLayout when there is nothing the mode may rewrite.
    std::optional<FailureCause> failure;
    LayoutProblem layoutProblem = LayoutProblem::kFieldsMissing;  // with kLayout
};

// Reads the structures of the open file as the mode needs them and plans its rewrite. The
// window mode finds the chunks wherever they are; the padding-only mode, which may write
// into the user's own file, takes only a file laid out as the format fixes it.
RewritePlan PlanRewrite(const RegularFile& file, SilenceMode mode);

// The 0x00 bytes in the ranges; nothing, with error set, when they cannot be read.
std::optional<std::uint64_t> CountZerosIn(const RegularFile& file,
                                          const std::vector<ByteRange>& ranges,
                                          std::error_code& error);

// Makes every 0x00 in the ranges kSilenceByte, a piece of at most 64 KiB at a time; a piece
// without a zero is not written. The number of bytes changed, or the error that stopped it.
struct SilenceResult {
    std::uint64_t changedBytes = 0;
    std::error_code error;
};
SilenceResult SilenceZerosIn(RegularFile& file, const std::vector<ByteRange>& ranges);

}  // namespace dsf
