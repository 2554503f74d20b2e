#include "tail_silencer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include "dsf_format.h"
#include "dsf_inspect.h"
#include "file_copy.h"

namespace dsf {
namespace {

namespace fs = std::filesystem;

// A fresh name in the output folder for the copy under construction. Short and fixed in
// form, so a long output name cannot make it fail; hidden, since it stands there only
// until it is renamed.
fs::path TemporaryPathIn(const fs::path& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".hushtail-%016llx.tmp",
                  static_cast<unsigned long long>(random()));
    return folder / name;
}

// Why rewriting the copy failed.
struct RewriteFailure {
    FailureCause cause = FailureCause::kSystemError;
    std::error_code error;
    LayoutProblem layoutProblem = LayoutProblem::kFieldsMissing;
};

// The error of the stream operation that just failed: the system's when it left one.
std::error_code StreamError() {
    const int code = errno;
    return code != 0 ? std::error_code(code, std::generic_category())
                     : std::make_error_code(std::errc::io_error);
}

// A byte range of the file, [begin, end).
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// Pieces of a range are read and rewritten one at a time, so a file whose fields claim huge
// blocks cannot make us hold them whole.
constexpr std::uint64_t kRewritePiece = 1 << 16;

// Makes every 0x00 in range kSilenceByte; a piece without a zero is not written at all.
bool SilenceZerosIn(std::fstream& file, ByteRange range) {
    std::vector<char> piece;
    for (std::uint64_t at = range.begin; at < range.end; at += piece.size()) {
        piece.resize(std::min(kRewritePiece, range.end - at));
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(piece.data(), static_cast<std::streamsize>(piece.size()))) {
            return false;
        }
        if (std::find(piece.begin(), piece.end(), '\0') == piece.end()) {
            continue;
        }
        std::replace(piece.begin(), piece.end(), '\0', static_cast<char>(kSilenceByte));
        file.seekp(static_cast<std::streamoff>(at));
        if (!file.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
            return false;
        }
    }
    return true;
}

// The ranges of the copy that the mode rewrites, or why there are none to be found.
std::optional<RewriteFailure> RangesToSilence(const ScanResult& scan, SilenceMode mode,
                                              std::vector<ByteRange>& ranges) {
    const DataChunkLocation& data = *scan.dataChunk;
    if (mode == SilenceMode::kTailWindow) {
        ranges.push_back({data.WindowBegin(), data.sampleDataEnd});
        return std::nullopt;
    }
    const LayoutCheck check = CheckPaddingLayout(scan.fmt, data);
    if (!check.layout) {
        return RewriteFailure{FailureCause::kLayout, {}, check.problem};
    }
    for (std::uint32_t channel = 0; channel < check.layout->ChannelCount(); ++channel) {
        ranges.push_back({check.layout->PaddingBegin(channel), check.layout->PaddingEnd(channel)});
    }
    return std::nullopt;
}

// Rewrites the copy at path in place: every 0x00 in the mode's ranges becomes kSilenceByte.
// The structures are read from the copy itself, which is what gets rewritten.
std::optional<RewriteFailure> SilenceCopy(const fs::path& path, SilenceMode mode) {
    errno = 0;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file.seekg(0, std::ios::end)) {
        return RewriteFailure{FailureCause::kSystemError, StreamError(), {}};
    }
    const auto fileSize = static_cast<std::uint64_t>(file.tellg());
    file.seekg(0);
    const ScanResult scan = ScanDsfStructure(file, fileSize);
    if (!scan.dataChunk) {
        return RewriteFailure{FailureCause::kNoSampleData, {}, {}};
    }
    std::vector<ByteRange> ranges;
    if (auto failure = RangesToSilence(scan, mode, ranges)) {
        return failure;
    }
    file.clear();
    errno = 0;
    for (const ByteRange& range : ranges) {
        if (!SilenceZerosIn(file, range)) {
            return RewriteFailure{FailureCause::kSystemError, StreamError(), {}};
        }
    }
    file.close();
    if (file.fail()) {
        return RewriteFailure{FailureCause::kSystemError, StreamError(), {}};
    }
    return std::nullopt;
}

std::error_code MoveInto(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    return error;
}

// base name + "_Hushtail" + extension, the extension's case kept.
fs::path OutputNameFor(const fs::path& source) {
    const NameParts name = SplitFileName(source);
    return PathFromText(name.base + std::string(kOutputSuffix) + name.extension);
}

std::string WithPath(const fs::path& path, std::string_view phrase) {
    return PathText(path) + std::string(phrase);
}

}  // namespace

fs::path OutputFolderFor(const fs::path& source, const fs::path& outputFolder) {
    if (!outputFolder.empty()) {
        return outputFolder;
    }
    std::error_code error;
    const fs::path current = fs::current_path(error);
    const fs::path parentName = fs::absolute(source, error).parent_path().filename();
    return parentName.empty() ? current : current / parentName;
}

fs::path OutputPathFor(const fs::path& source, const fs::path& outputFolder) {
    return OutputFolderFor(source, outputFolder) / OutputNameFor(source);
}

ConversionOutcome SilenceTail(const fs::path& source, const fs::path& outputFolder,
                              UserPrompts& prompts, SilenceMode mode) {
    const fs::path folder = OutputFolderFor(source, outputFolder);
    ConversionOutcome outcome;
    // One reading of the current directory for both, so they cannot disagree.
    outcome.output = folder / OutputNameFor(source);
    std::error_code error;
    std::error_code folderError;
    if (!fs::exists(fs::symlink_status(folder, error))) {
        // Only this one folder is made; a failure shows when the copy cannot be created.
        fs::create_directory(folder, folderError);
    }
    if (fs::exists(fs::symlink_status(outcome.output, error)) &&
        !prompts.AskYesNo(WithPath(outcome.output, kOverwriteQuestion),
                          std::string(kOverwriteCaption))) {
        outcome.status = ConversionStatus::kDeclined;
        return outcome;
    }

    const fs::path temporary = TemporaryPathIn(folder);
    if (const std::error_code copyError = CopyToNewFile(source, temporary)) {
        fs::remove(temporary, error);
        prompts.ShowMessage(WithPath(source, kCopyFailed), std::string(kCopyFailedCaption));
        outcome.stage = FailureStage::kCopy;
        outcome.cause = folderError ? FailureCause::kOutputFolder : FailureCause::kSystemError;
        outcome.error = folderError ? folderError : copyError;
        return outcome;
    }
    // The copy takes the output name only once it is complete and rewritten; an existing
    // file there is replaced in one step, and nothing half-made is ever left behind.
    std::optional<RewriteFailure> failure = SilenceCopy(temporary, mode);
    if (!failure) {
        if (const std::error_code moveError = MoveInto(temporary, outcome.output)) {
            failure = RewriteFailure{FailureCause::kSystemError, moveError, {}};
        }
    }
    if (failure) {
        fs::remove(temporary, error);
        prompts.ShowMessage(WithPath(outcome.output, kWriteFailed),
                            std::string(kWriteFailedCaption));
        outcome.stage = FailureStage::kWrite;
        outcome.cause = failure->cause;
        outcome.error = failure->error;
        outcome.layoutProblem = failure->layoutProblem;
        return outcome;
    }
    outcome.status = ConversionStatus::kConverted;
    return outcome;
}

}  // namespace dsf
