// Planning and carrying out the rewrite of 0x00 bytes.
#include "zero_rewrite.h"

#include <algorithm>
#include <istream>

#include "file_read_buffer.h"

namespace dsf {
namespace {

// Pieces of a range are read and rewritten one at a time, so a file whose fields claim huge
// blocks cannot make us hold them whole.
constexpr std::uint64_t kRewritePiece = 1 << 16;

// Window mode: the channels whose padding begins before the window, so that zeros of it
// stay. Unknown, and taken as none, when the layout fields do not add up.
std::uint32_t ChannelsMissedByWindow(const LayoutCheck& check, std::uint64_t windowBegin) {
    std::uint32_t missed = 0;
    if (check.layout && check.layout->PaddingBytes() > 0) {
        for (std::uint32_t channel = 0; channel < check.layout->ChannelCount(); ++channel) {
            missed += check.layout->PaddingBegin(channel) < windowBegin ? 1 : 0;
        }
    }
    return missed;
}

// Reads the piece of range that starts at at into piece; false with error set when the
// file ends early or cannot be read.
bool ReadPiece(const RegularFile& file, const ByteRange& range, std::uint64_t at,
               std::vector<char>& piece, std::error_code& error) {
    piece.resize(std::min(kRewritePiece, range.end - at));
    const std::optional<std::size_t> got = file.ReadAt(at, piece.data(), piece.size(), error);
    if (got && *got != piece.size()) {
        // The file was cut short since it was planned.
        error = std::make_error_code(std::errc::io_error);
    }
    return got && *got == piece.size();
}

RewritePlan WindowPlan(const ScanResult& scan) {
    RewritePlan plan;
    if (!scan.dataChunk) {
        plan.failure = FailureCause::kNoSampleData;
        return plan;
    }
    const DataChunkLocation& data = *scan.dataChunk;
    plan.ranges.push_back({data.WindowBegin(), data.sampleDataEnd});
    plan.channelsMissed =
        ChannelsMissedByWindow(CheckPaddingLayout(scan.fmt, data), data.WindowBegin());
    return plan;
}

RewritePlan PaddingPlan(const FixedLayoutScan& fixed) {
    RewritePlan plan;
    if (fixed.problem) {
        plan.failure = FailureCause::kLayout;
        plan.layoutProblem = *fixed.problem;
        return plan;
    }
    if (!fixed.scan.dataChunk) {
        plan.failure = FailureCause::kNoSampleData;
        return plan;
    }
    const LayoutCheck check = CheckPaddingLayout(fixed.scan.fmt, *fixed.scan.dataChunk);
    if (!check.layout) {
        plan.failure = FailureCause::kLayout;
        plan.layoutProblem = check.problem;
        return plan;
    }
    for (std::uint32_t channel = 0; channel < check.layout->ChannelCount(); ++channel) {
        plan.ranges.push_back(
            {check.layout->PaddingBegin(channel), check.layout->PaddingEnd(channel)});
    }
    return plan;
}

}  // namespace

RewritePlan PlanRewrite(const RegularFile& file, SilenceMode mode) {
    FileReadBuffer buffer(file);
    std::istream in(&buffer);
    if (mode == SilenceMode::kTailWindow) {
        return WindowPlan(ScanDsfStructure(in, file.Size()));
    }
    return PaddingPlan(ScanFixedLayout(in, file.Size()));
}

std::optional<std::uint64_t> CountZerosIn(const RegularFile& file,
                                          const std::vector<ByteRange>& ranges,
                                          std::error_code& error) {
    std::uint64_t zeros = 0;
    std::vector<char> piece;
    for (const ByteRange& range : ranges) {
        for (std::uint64_t at = range.begin; at < range.end; at += piece.size()) {
            if (!ReadPiece(file, range, at, piece, error)) {
                return std::nullopt;
            }
            zeros += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), '\0'));
        }
    }
    return zeros;
}

SilenceResult SilenceZerosIn(RegularFile& file, const std::vector<ByteRange>& ranges) {
    SilenceResult result;
    std::vector<char> piece;
    for (const ByteRange& range : ranges) {
        for (std::uint64_t at = range.begin; at < range.end; at += piece.size()) {
            if (!ReadPiece(file, range, at, piece, result.error)) {
                return result;
            }
            const auto zeros = std::count(piece.begin(), piece.end(), '\0');
            if (zeros == 0) {
                continue;
            }
            std::replace(piece.begin(), piece.end(), '\0', static_cast<char>(kSilenceByte));
            result.error = file.WriteAt(at, piece.data(), piece.size());
            if (result.error) {
                return result;
            }
            result.changedBytes += static_cast<std::uint64_t>(zeros);
        }
    }
    return result;
}

}  // namespace dsf
