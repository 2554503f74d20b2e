// Planning and carrying out the rewrite of 0x00 bytes.
#include "zero_rewrite.h"

#include <algorithm>
#include <cerrno>

#include "stream_error.h"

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

// Reads the piece of range that starts at at into piece.
bool ReadPiece(std::istream& file, const ByteRange& range, std::uint64_t at,
               std::vector<char>& piece) {
    piece.resize(std::min(kRewritePiece, range.end - at));
    file.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(file.read(piece.data(), static_cast<std::streamsize>(piece.size())));
}

}  // namespace

RewritePlan PlanRewrite(const ScanResult& scan, SilenceMode mode) {
    const DataChunkLocation& data = *scan.dataChunk;
    const LayoutCheck check = CheckPaddingLayout(scan.fmt, data);
    RewritePlan plan;
    if (mode == SilenceMode::kTailWindow) {
        plan.ranges.push_back({data.WindowBegin(), data.sampleDataEnd});
        plan.channelsMissed = ChannelsMissedByWindow(check, data.WindowBegin());
    } else if (!check.layout) {
        plan.layoutProblem = check.problem;
    } else {
        for (std::uint32_t channel = 0; channel < check.layout->ChannelCount(); ++channel) {
            plan.ranges.push_back(
                {check.layout->PaddingBegin(channel), check.layout->PaddingEnd(channel)});
        }
    }
    return plan;
}

std::optional<std::uint64_t> SizeOfOpenFile(std::istream& file) {
    file.clear();
    if (!file.seekg(0, std::ios::end)) {
        return std::nullopt;
    }
    const std::streamoff size = file.tellg();
    file.seekg(0);
    return size < 0 ? std::nullopt : std::optional(static_cast<std::uint64_t>(size));
}

ScanResult ScanOpenFile(std::istream& file) {
    const std::optional<std::uint64_t> fileSize = SizeOfOpenFile(file);
    if (!fileSize) {
        return {};
    }
    ScanResult scan = ScanDsfStructure(file, *fileSize);
    file.clear();
    return scan;
}

std::optional<std::uint64_t> CountZerosIn(std::istream& file,
                                          const std::vector<ByteRange>& ranges) {
    std::uint64_t zeros = 0;
    std::vector<char> piece;
    for (const ByteRange& range : ranges) {
        for (std::uint64_t at = range.begin; at < range.end; at += piece.size()) {
            if (!ReadPiece(file, range, at, piece)) {
                return std::nullopt;
            }
            zeros += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), '\0'));
        }
    }
    return zeros;
}

SilenceResult SilenceZerosIn(std::iostream& file, const std::vector<ByteRange>& ranges) {
    SilenceResult result;
    std::vector<char> piece;
    errno = 0;
    for (const ByteRange& range : ranges) {
        for (std::uint64_t at = range.begin; at < range.end; at += piece.size()) {
            if (!ReadPiece(file, range, at, piece)) {
                result.error = StreamError();
                return result;
            }
            const auto zeros = std::count(piece.begin(), piece.end(), '\0');
            if (zeros == 0) {
                continue;
            }
            std::replace(piece.begin(), piece.end(), '\0', static_cast<char>(kSilenceByte));
            file.seekp(static_cast<std::streamoff>(at));
            if (!file.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
                result.error = StreamError();
                return result;
            }
            result.changedBytes += static_cast<std::uint64_t>(zeros);
        }
    }
    return result;
}

}  // namespace dsf
