// The byte work shared by the converted copy and the repair in place: which ranges of a file
// a mode rewrites, making the 0x00 bytes in them DSD silence (or putting the format's 0x00
// fill back), and the header fixes asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "conversion_outcome.h"
#include "dsf_format.h"
#include "file_read_buffer.h"
#include "padding_diagnosis.h"
#include "padding_layout.h"
#include "regular_file.h"

namespace dsf {

// What a mode rewrites in a file: its byte ranges, or why there are none to be found.
struct RewritePlan {
    // Tail mode: the tail. Padding-only mode: the padding, then the zero runs.
    std::vector<ByteRange> ranges;
    // Tail mode: the channels whose padding begins before the tail (0 when the layout
    // fields do not add up).
    std::uint32_t channelsMissed = 0;
    // kNoSampleData, kLayout or kSystemError (error holds why) when there is nothing the
    // mode may rewrite.
    std::optional<FailureCause> failure;
    LayoutProblem layoutProblem = LayoutProblem::kFieldsMissing;  // with kLayout
    std::error_code error;                                        // with kSystemError
    // Padding-only mode: what the plan was made from.
    Diagnosis diagnosis;
};

// Reads the structures of the open file as the mode needs them and plans its rewrite. The
// tail mode finds the chunks wherever they are; the padding-only mode, which may write
// into the user's own file, takes only a file laid out as the format fixes it.
RewritePlan PlanRewrite(const RegularFile& file, SilenceMode mode);
// The same through a stream over the file that may hold its header already.
RewritePlan PlanRewrite(FileStream& in, SilenceMode mode);

// How the bytes of the ranges are rewritten.
enum class Rewrite {
    kZerosToSilence,  // every 0x00 becomes kSilenceByte
    kAllToZero,       // every byte becomes 0x00, the fill the format asks for in its padding
};

// What a plan read of the bytes it rewrites: the group of blocks its diagnosis holds, and the
// one value of each whole block of padding outside it.
struct PlannedBytes {
    FileBytes held;
    std::span<const BlockFill> fills;

    // Puts the bytes the plan read from offset on into piece; false when it read not all of
    // them.
    bool Recall(std::uint64_t offset, std::span<char> piece) const;
};

// Rewrites the ranges a piece of at most 64 KiB at a time; a piece with nothing to change is
// not written. The number of bytes changed, or the error that stopped it.
struct RewriteResult {
    std::uint64_t changedBytes = 0;
    std::error_code error;
};
// The bytes a plan read stand in for reading the file again; the others are read.
RewriteResult RewriteIn(RegularFile& file, const std::vector<ByteRange>& ranges, Rewrite rewrite,
                        const PlannedBytes& planned = {});

// True when every byte of the ranges reads now as the plan read it; false as soon as one
// differs, was not read by the plan, or is gone, and with error set when a read fails. A repair
// asks before it writes anything, so that a file another program changed since the plan is
// left as that program left it.
bool StillAsPlanned(const RegularFile& file, const std::vector<ByteRange>& ranges,
                    const PlannedBytes& planned, std::error_code& error);
// The same for the header fields a header fix may set.
bool HeaderStillAsRead(const RegularFile& file, const HeaderFields& read, std::error_code& error);

// Sets the header fields the diagnosis found wrong, and only those: the total file size to
// the file's length, the metadata pointer to the ID3 tag right after the sample data (0
// without one), the data chunk's size to cover its header. The problems it fixed.
std::vector<FileProblem> FixHeader(RegularFile& file, const Diagnosis& diagnosis,
                                   std::error_code& error);

}  // namespace dsf
