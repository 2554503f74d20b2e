#include "tail_silencer.h"

#include "join_journal.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "dsf_format.h"
#include "dsf_inspect.h"
#include "file_copy.h"
#include "regular_file.h"
#include "zero_rewrite.h"

namespace dsf {
namespace {

namespace fs = std::filesystem;

// Why rewriting the copy failed.
struct RewriteFailure {
    FailureCause cause = FailureCause::kSystemError;
    std::error_code error;
    LayoutProblem layoutProblem = LayoutProblem::kFieldsMissing;
};

// What rewriting the copy did, or why it failed.
struct CopyRewrite {
    std::uint64_t changedBytes = 0;
    std::uint64_t changedInsideSamples = 0;
    std::uint32_t channelsMissed = 0;
    std::vector<FileProblem> headerFixes;
    std::optional<RewriteFailure> failure;
};

CopyRewrite Failed(FailureCause cause, std::error_code error = {},
                   LayoutProblem problem = LayoutProblem::kFieldsMissing) {
    CopyRewrite rewrite;
    rewrite.failure = RewriteFailure{cause, error, problem};
    return rewrite;
}

// Rewrites the copy at path in place: every 0x00 in the mode's ranges becomes kSilenceByte.
// The structures are read from the copy itself, which is what gets rewritten.
CopyRewrite SilenceCopy(const fs::path& path, SilenceMode mode, bool fixHeader) {
    RegularFile file;
    if (const std::error_code error = file.Open(path, RegularFile::Access::kReadWrite)) {
        return Failed(FailureCause::kSystemError, error);
    }
    const RewritePlan plan = PlanRewrite(file, mode);
    if (plan.failure) {
        return Failed(*plan.failure, plan.error, plan.layoutProblem);
    }
    CopyRewrite rewrite;
    RewriteResult silenced = RewriteIn(file, plan.ranges, Rewrite::kZerosToSilence);
    if (fixHeader && mode == SilenceMode::kPaddingOnly && !silenced.error) {
        rewrite.headerFixes = FixHeader(file, plan.diagnosis, silenced.error);
    }
    if (const std::error_code closeError = file.Close(); !silenced.error) {
        silenced.error = closeError;
    }
    if (silenced.error) {
        return Failed(FailureCause::kSystemError, silenced.error);
    }
    rewrite.changedBytes = silenced.changedBytes;
    rewrite.changedInsideSamples = plan.diagnosis.ZeroRunBytes();
    rewrite.channelsMissed = plan.channelsMissed;
    return rewrite;
}

// Padding-only mode looks at the source first: a file whose layout does not add up is
// refused before anything is asked, made or copied. The copy is checked again.
std::optional<LayoutProblem> SourceLayoutProblem(const fs::path& source) {
    RegularFile file;
    if (file.Open(source, RegularFile::Access::kRead)) {
        // Not this check's business: the copy will show it.
        return std::nullopt;
    }
    const RewritePlan plan = PlanRewrite(file, SilenceMode::kPaddingOnly);
    if (plan.failure != FailureCause::kLayout) {
        return std::nullopt;
    }
    return plan.layoutProblem;
}

// base name + "_Hushtail" + extension, the extension's case kept.
fs::path OutputNameFor(const fs::path& source) {
    const NameParts name = SplitFileName(source);
    return PathFromText(name.base + std::string(kOutputSuffix) + name.extension);
}

// A copy that could not be made. A failure to read the source is the source's; a failure
// to make the copy is the output folder's when it could not be created, else the copy's:
// the source is not at fault then.
ConversionOutcome CopyFailed(ConversionOutcome outcome, const CopyError& copyError,
                             const std::error_code& folderError) {
    outcome.error = copyError.error;
    if (!copyError.atTarget) {
        outcome.stage = FailureStage::kReadingSource;
        return outcome;
    }
    outcome.stage = FailureStage::kWritingOutput;
    if (folderError) {
        outcome.cause = FailureCause::kOutputFolder;
        outcome.error = folderError;
    }
    return outcome;
}

}  // namespace

bool RunOutputs::Contains(const fs::path& output) const {
    return keys_.contains(PathKey(PathText(output.lexically_normal())));
}

void RunOutputs::Add(const fs::path& output) {
    keys_.insert(PathKey(PathText(output.lexically_normal())));
}

bool RunOutputs::IsSource(const fs::path& path) const {
    return sources_.contains(PathKey(PathText(path.lexically_normal())));
}

void RunOutputs::AddSource(const fs::path& path) {
    sources_.insert(PathKey(PathText(path.lexically_normal())));
}

std::optional<FailureCause> OutputRefusedInRun(const RunOutputs* outputs, const fs::path& output) {
    if (outputs == nullptr) {
        return std::nullopt;
    }
    if (outputs->IsSource(output)) {
        return FailureCause::kOutputIsSource;
    }
    return outputs->Contains(output) ? std::optional(FailureCause::kSameOutputInRun) : std::nullopt;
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

bool ReadyForCopy(const fs::path& folder, const fs::path& output,
                  const ReplaceQuestion& replaceExisting, std::error_code& folderError) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) {
        folderError = MakeFolder(folder);
    }
    return !fs::exists(fs::symlink_status(output, error)) ||
           (replaceExisting && replaceExisting(output));
}

ConversionOutcome WriteSilencedCopy(const fs::path& source, const CopyRequest& request) {
    const fs::path folder = OutputFolderFor(source, request.outputFolder);
    ConversionOutcome outcome;
    outcome.source = source;
    // One reading of the current directory for both, so they cannot disagree.
    outcome.output = folder / OutputNameFor(source);
    if (const std::optional<FailureCause> refused =
            OutputRefusedInRun(request.runOutputs, outcome.output)) {
        outcome.stage = FailureStage::kWritingOutput;
        outcome.cause = *refused;
        return outcome;
    }
    // A half-joined album's tracks hold a fragment twice, or not at all, until the join of
    // their folder is finished: a copy of one would keep that for good.
    if (HoldsUnfinishedJoin(source.parent_path().empty() ? fs::path(".") : source.parent_path())) {
        outcome.stage = FailureStage::kReadingSource;
        outcome.cause = FailureCause::kUnfinishedJoin;
        return outcome;
    }
    if (request.mode == SilenceMode::kPaddingOnly) {
        if (const std::optional<LayoutProblem> problem = SourceLayoutProblem(source)) {
            outcome.stage = FailureStage::kReadingSource;
            outcome.cause = FailureCause::kLayout;
            outcome.layoutProblem = *problem;
            return outcome;
        }
    }
    std::error_code error;
    std::error_code folderError;
    if (!ReadyForCopy(folder, outcome.output, request.replaceExisting, folderError)) {
        outcome.status = ConversionStatus::kDeclined;
        return outcome;
    }

    const fs::path temporary = TemporaryPathIn(folder);
    if (const CopyError copyError = CopyToNewFile(source, temporary)) {
        fs::remove(temporary, error);
        return CopyFailed(std::move(outcome), copyError, folderError);
    }
    // The copy takes the output name only once it is complete and rewritten; an existing
    // file there is replaced in one step, and nothing half-made is ever left behind.
    CopyRewrite rewrite = SilenceCopy(temporary, request.mode, request.fixHeader);
    if (!rewrite.failure) {
        if (const std::error_code moveError = MoveReplacing(temporary, outcome.output)) {
            rewrite.failure = RewriteFailure{FailureCause::kSystemError, moveError, {}};
        }
    }
    if (rewrite.failure) {
        fs::remove(temporary, error);
        outcome.stage = FailureStage::kWritingOutput;
        outcome.cause = rewrite.failure->cause;
        outcome.error = rewrite.failure->error;
        outcome.layoutProblem = rewrite.failure->layoutProblem;
        return outcome;
    }
    outcome.status = ConversionStatus::kConverted;
    outcome.channelsMissedByTail = rewrite.channelsMissed;
    outcome.changedBytes = rewrite.changedBytes;
    outcome.changedInsideSamples = rewrite.changedInsideSamples;
    outcome.headerFixes = std::move(rewrite.headerFixes);
    if (request.runOutputs != nullptr) {
        request.runOutputs->Add(outcome.output);
    }
    return outcome;
}

}  // namespace dsf
