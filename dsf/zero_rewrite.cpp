// Planning and carrying out the rewrite of padding bytes.
#include "zero_rewrite.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <iterator>
#include <optional>

#include "file_read_buffer.h"

namespace dsf {
namespace {

// Pieces of a range are read and rewritten one at a time, so a file whose fields claim huge
// blocks cannot make us hold them whole.
constexpr std::uint64_t kRewritePiece = 1 << 16;

// Tail mode: the channels whose padding begins before the tail, so that zeros of it
// stay. Unknown, and taken as none, when the layout fields do not add up.
std::uint32_t ChannelsMissedByTail(const LayoutCheck& check, std::uint64_t tailBegin) {
    std::uint32_t missed = 0;
    if (check.layout && check.layout->PaddingBytes() > 0) {
        for (std::uint32_t channel = 0; channel < check.layout->ChannelCount(); ++channel) {
            missed += check.layout->PaddingBegin(channel) < tailBegin ? 1 : 0;
        }
    }
    return missed;
}

RewritePlan TailPlan(const ScanResult& scan) {
    RewritePlan plan;
    if (!scan.dataChunk) {
        plan.failure = FailureCause::kNoSampleData;
        return plan;
    }
    const DataChunkLocation& data = *scan.dataChunk;
    plan.ranges.push_back({data.TailBegin(), data.sampleDataEnd});
    plan.channelsMissed =
        ChannelsMissedByTail(CheckPaddingLayout(scan.fmt, data), data.TailBegin());
    return plan;
}

RewritePlan PaddingPlan(FileStream& in) {
    RewritePlan plan;
    plan.diagnosis = Diagnose(in, plan.error);
    if (plan.error) {
        plan.failure = FailureCause::kSystemError;
    } else if (plan.diagnosis.padding == PaddingState::kUnknown) {
        plan.failure = FailureCause::kLayout;
        plan.layoutProblem = plan.diagnosis.unknownBecause.value_or(LayoutProblem::kFieldsMissing);
    } else {
        plan.ranges = plan.diagnosis.paddingRanges;
        plan.ranges.insert(plan.ranges.end(), plan.diagnosis.zeroRuns.begin(),
                           plan.diagnosis.zeroRuns.end());
    }
    return plan;
}

// Rewrites piece in memory; the number of bytes changed.
std::uint64_t RewritePiece(std::vector<char>& piece, Rewrite rewrite) {
    if (rewrite == Rewrite::kZerosToSilence) {
        return SilenceZeroBytes(piece);
    }
    const std::uint64_t zeros = CountZeroBytes({piece.data(), piece.size()});
    std::fill(piece.begin(), piece.end(), '\0');
    return piece.size() - zeros;
}

// Reads all of piece from offset on; false when the read fails (error says why) or comes up
// short (the file is shorter than when it was opened).
bool ReadPiece(const RegularFile& file, std::uint64_t offset, std::span<char> piece,
               std::error_code& error) {
    const std::optional<std::size_t> got = file.ReadAt(offset, piece.data(), piece.size(), error);
    return got && *got == piece.size();
}

// A little-endian 8-byte field of the header.
std::uint64_t FieldAt(const std::vector<char>& header, std::uint64_t offset) {
    std::uint64_t value = 0;
    for (std::size_t i = 8; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(header[offset + i]);
    }
    return value;
}

std::error_code WriteField(RegularFile& file, std::uint64_t offset, std::uint64_t value) {
    std::array<char, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return file.WriteAt(offset, bytes.data(), bytes.size());
}

}  // namespace

RewritePlan PlanRewrite(const RegularFile& file, SilenceMode mode) {
    FileStream in(file);
    return PlanRewrite(in, mode);
}

RewritePlan PlanRewrite(FileStream& in, SilenceMode mode) {
    if (mode == SilenceMode::kTail) {
        return TailPlan(ScanDsfStructure(in, in.Buffer().File().Size()));
    }
    return PaddingPlan(in);
}

bool PlannedBytes::Recall(std::uint64_t offset, std::span<char> piece) const {
    if (held.Holds(offset, piece.size())) {
        std::memcpy(piece.data(), held.bytes.data() + (offset - held.offset), piece.size());
        return true;
    }
    const auto after = std::upper_bound(
        fills.begin(), fills.end(), offset,
        [](std::uint64_t at, const BlockFill& fill) { return at < fill.blocks.begin; });
    if (after == fills.begin() || offset + piece.size() > std::prev(after)->blocks.end) {
        return false;
    }
    std::fill(piece.begin(), piece.end(), static_cast<char>(std::prev(after)->value));
    return true;
}

RewriteResult RewriteIn(RegularFile& file, const std::vector<ByteRange>& ranges, Rewrite rewrite,
                        const PlannedBytes& planned) {
    RewriteResult result;
    std::vector<char> piece;
    for (const ByteRange& range : ranges) {
        for (std::uint64_t at = range.begin; at < range.end; at += piece.size()) {
            piece.resize(std::min(kRewritePiece, range.end - at));
            if (!planned.Recall(at, piece) && !ReadPiece(file, at, piece, result.error)) {
                if (!result.error) {
                    result.error = std::make_error_code(std::errc::io_error);
                }
                return result;
            }
            const std::uint64_t changed = RewritePiece(piece, rewrite);
            if (changed == 0) {
                continue;
            }
            result.error = file.WriteAt(at, piece.data(), piece.size());
            if (result.error) {
                return result;
            }
            result.changedBytes += changed;
        }
    }
    return result;
}

namespace {

// The stretch of the file that holds every range whose bytes the plan keeps; nothing when it
// keeps none of them.
std::optional<ByteRange> HeldStretch(const std::vector<ByteRange>& ranges, const FileBytes& held) {
    std::optional<ByteRange> stretch;
    for (const ByteRange& range : ranges) {
        if (held.Holds(range.begin, range.Size())) {
            stretch = stretch ? ByteRange{std::min(stretch->begin, range.begin),
                                          std::max(stretch->end, range.end)}
                              : range;
        }
    }
    return stretch;
}

// Whether the bytes of a range the plan does not keep (whole blocks after the count) read as
// the one value it saw in each block.
bool StillAsRecalled(const RegularFile& file, const ByteRange& range, const PlannedBytes& planned,
                     std::error_code& error) {
    std::vector<char> expected;
    std::vector<char> now;
    for (std::uint64_t at = range.begin; at < range.end; at += expected.size()) {
        expected.resize(std::min(kRewritePiece, range.end - at));
        now.resize(expected.size());
        if (!planned.Recall(at, expected) || !ReadPiece(file, at, now, error) || now != expected) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool StillAsPlanned(const RegularFile& file, const std::vector<ByteRange>& ranges,
                    const PlannedBytes& planned, std::error_code& error) {
    // The ranges whose bytes the plan keeps lie in the group of blocks the audio ends in: one
    // read brings them all back.
    const std::optional<ByteRange> stretch = HeldStretch(ranges, planned.held);
    std::vector<char> now(stretch ? stretch->Size() : 0);
    if (stretch && !ReadPiece(file, stretch->begin, now, error)) {
        return false;
    }
    for (const ByteRange& range : ranges) {
        if (!planned.held.Holds(range.begin, range.Size())) {
            if (!StillAsRecalled(file, range, planned, error)) {
                return false;
            }
            continue;
        }
        const char* read = now.data() + (range.begin - stretch->begin);
        const char* kept = planned.held.bytes.data() + (range.begin - planned.held.offset);
        if (std::memcmp(read, kept, range.Size()) != 0) {
            return false;
        }
    }
    return true;
}

bool HeaderStillAsRead(const RegularFile& file, const HeaderFields& read, std::error_code& error) {
    std::vector<char> header(kFixedHeaderSize);
    return ReadPiece(file, 0, header, error) &&
           HeaderFields{FieldAt(header, kTotalFileSizeOffset),
                        FieldAt(header, kMetadataPointerOffset),
                        FieldAt(header, kDataChunkSizeOffset)} == read;
}

std::vector<FileProblem> FixHeader(RegularFile& file, const Diagnosis& diagnosis,
                                   std::error_code& error) {
    std::vector<FileProblem> fixed;
    const auto fix = [&](FileProblem problem, std::uint64_t offset, std::uint64_t value) {
        if (!error && diagnosis.Has(problem)) {
            error = WriteField(file, offset, value);
            if (!error) {
                fixed.push_back(problem);
            }
        }
    };
    fix(FileProblem::kFileSize, kTotalFileSizeOffset, diagnosis.fileSize);
    fix(FileProblem::kMetadataPointer, kMetadataPointerOffset,
        diagnosis.tagAfterSamples.value_or(0));
    fix(FileProblem::kDataSize, kDataChunkSizeOffset, diagnosis.sampleDataEnd - kDataChunkOffset);
    return fixed;
}

}  // namespace dsf
