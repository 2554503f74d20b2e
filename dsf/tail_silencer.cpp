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
#include "stream_error.h"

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

// What the mode rewrites in a file: its byte ranges, or why there are none to be found.
struct Rewrite {
    std::vector<ByteRange> ranges;
    std::uint32_t channelsMissed = 0;
    std::optional<RewriteFailure> failure;
};

Rewrite PlanRewrite(const ScanResult& scan, SilenceMode mode) {
    const DataChunkLocation& data = *scan.dataChunk;
    const LayoutCheck check = CheckPaddingLayout(scan.fmt, data);
    Rewrite rewrite;
    if (mode == SilenceMode::kTailWindow) {
        rewrite.ranges.push_back({data.WindowBegin(), data.sampleDataEnd});
        rewrite.channelsMissed = ChannelsMissedByWindow(check, data.WindowBegin());
    } else if (!check.layout) {
        rewrite.failure = RewriteFailure{FailureCause::kLayout, {}, check.problem};
    } else {
        for (std::uint32_t channel = 0; channel < check.layout->ChannelCount(); ++channel) {
            rewrite.ranges.push_back(
                {check.layout->PaddingBegin(channel), check.layout->PaddingEnd(channel)});
        }
    }
    return rewrite;
}

// Reads the structures of the file at path; no data chunk when it cannot be read.
ScanResult ScanFile(std::istream& file) {
    if (!file.seekg(0, std::ios::end)) {
        return {};
    }
    const auto fileSize = static_cast<std::uint64_t>(file.tellg());
    file.seekg(0);
    ScanResult scan = ScanDsfStructure(file, fileSize);
    file.clear();
    return scan;
}

// Rewrites the copy at path in place: every 0x00 in the mode's ranges becomes kSilenceByte.
// The structures are read from the copy itself, which is what gets rewritten.
Rewrite SilenceCopy(const fs::path& path, SilenceMode mode) {
    errno = 0;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file.is_open()) {
        return {{}, 0, RewriteFailure{FailureCause::kSystemError, StreamError(), {}}};
    }
    const ScanResult scan = ScanFile(file);
    if (!scan.dataChunk) {
        return {{}, 0, RewriteFailure{FailureCause::kNoSampleData, {}, {}}};
    }
    Rewrite rewrite = PlanRewrite(scan, mode);
    errno = 0;
    for (const ByteRange& range : rewrite.ranges) {
        if (!rewrite.failure && !SilenceZerosIn(file, range)) {
            rewrite.failure = RewriteFailure{FailureCause::kSystemError, StreamError(), {}};
        }
    }
    file.close();
    if (!rewrite.failure && file.fail()) {
        rewrite.failure = RewriteFailure{FailureCause::kSystemError, StreamError(), {}};
    }
    return rewrite;
}

// Padding-only mode looks at the source first: a file whose layout fields do not add up is
// refused before anything is asked, made or copied. The copy is checked again.
std::optional<LayoutProblem> SourceLayoutProblem(const fs::path& source) {
    std::ifstream file(source, std::ios::binary);
    const ScanResult scan = ScanFile(file);
    if (!scan.dataChunk) {
        // Not this check's business: the copy will show it.
        return std::nullopt;
    }
    const LayoutCheck check = CheckPaddingLayout(scan.fmt, *scan.dataChunk);
    return check.layout ? std::nullopt : std::optional<LayoutProblem>(check.problem);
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

bool RunOutputs::Contains(const fs::path& output) const {
    return keys_.contains(PathKey(PathText(output.lexically_normal())));
}

void RunOutputs::Add(const fs::path& output) {
    keys_.insert(PathKey(PathText(output.lexically_normal())));
}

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
                              UserPrompts& prompts, SilenceMode mode, RunOutputs* runOutputs) {
    const fs::path folder = OutputFolderFor(source, outputFolder);
    ConversionOutcome outcome;
    // One reading of the current directory for both, so they cannot disagree.
    outcome.output = folder / OutputNameFor(source);
    if (runOutputs != nullptr && runOutputs->Contains(outcome.output)) {
        prompts.ShowMessage(WithPath(outcome.output, kSameOutputInRun),
                            std::string(kWriteFailedCaption));
        outcome.stage = FailureStage::kWrite;
        outcome.cause = FailureCause::kSameOutputInRun;
        return outcome;
    }
    if (mode == SilenceMode::kPaddingOnly) {
        if (const std::optional<LayoutProblem> problem = SourceLayoutProblem(source)) {
            prompts.ShowMessage(WithPath(source, kCopyFailed), std::string(kCopyFailedCaption));
            outcome.stage = FailureStage::kCopy;
            outcome.cause = FailureCause::kLayout;
            outcome.layoutProblem = *problem;
            return outcome;
        }
    }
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
    Rewrite rewrite = SilenceCopy(temporary, mode);
    if (!rewrite.failure) {
        if (const std::error_code moveError = MoveReplacing(temporary, outcome.output)) {
            rewrite.failure = RewriteFailure{FailureCause::kSystemError, moveError, {}};
        }
    }
    if (rewrite.failure) {
        fs::remove(temporary, error);
        prompts.ShowMessage(WithPath(outcome.output, kWriteFailed),
                            std::string(kWriteFailedCaption));
        outcome.stage = FailureStage::kWrite;
        outcome.cause = rewrite.failure->cause;
        outcome.error = rewrite.failure->error;
        outcome.layoutProblem = rewrite.failure->layoutProblem;
        return outcome;
    }
    outcome.status = ConversionStatus::kConverted;
    outcome.channelsMissedByWindow = rewrite.channelsMissed;
    if (runOutputs != nullptr) {
        runOutputs->Add(outcome.output);
    }
    return outcome;
}

}  // namespace dsf
