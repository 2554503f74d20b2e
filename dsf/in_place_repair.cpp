// The repair in place: plan from the open file, write only when there is something to write.
#include "in_place_repair.h"

#include <optional>
#include <system_error>

#include "dsf_inspect.h"
#include "folder_lock.h"
#include "join_recovery.h"
#include "regular_file.h"
#include "zero_rewrite.h"

namespace dsf {
namespace {

namespace fs = std::filesystem;

// A failure before anything was written is one of reading the file, one while writing of
// writing it, as for a source and its copy.
ConversionOutcome Failure(ConversionOutcome outcome, FailureStage stage, FailureCause cause,
                          std::error_code error = {}) {
    outcome.stage = stage;
    outcome.cause = cause;
    outcome.error = error;
    return outcome;
}

// The file is both the source and the output of its repair.
ConversionOutcome OutcomeFor(const fs::path& path) {
    ConversionOutcome outcome;
    outcome.source = path;
    outcome.output = path;
    return outcome;
}

}  // namespace

namespace {

// The bytes the repair rewrites, as the plan gives them, and how many of them it changes.
struct Work {
    const std::vector<ByteRange>& ranges;
    Rewrite rewrite = Rewrite::kZerosToSilence;
    std::uint64_t changes = 0;
    // A restore of padding that held no 0x00 (ConversionOutcome::paddingWasSilent).
    bool paddingWasSilent = false;
};

Work WorkOf(const RewritePlan& plan, const RepairOptions& options) {
    const Diagnosis& diagnosis = plan.diagnosis;
    if (!options.restore) {
        return {plan.ranges, Rewrite::kZerosToSilence, diagnosis.BytesToSilence()};
    }
    std::uint64_t padding = 0;
    for (const ByteRange& range : diagnosis.paddingRanges) {
        padding += range.Size();
    }
    return {diagnosis.paddingRanges, Rewrite::kAllToZero, padding - diagnosis.zerosInPadding,
            padding > 0 && diagnosis.zerosInPadding == 0};
}

// Why the file is no longer the one the plan was made from, if it is not: it changed size or
// time, another file was put under its name, or the bytes to be written, or the header
// fields to be set, differ from what the plan read. kSystemError, with error, when they cannot
// be read. All of it is asked before anything is written, so that a changed file is left
// whole as its changer left it.
std::optional<FailureCause> ChangeSincePlan(const fs::path& path, const RegularFile& file,
                                            const Work& work, const PlannedBytes& planned,
                                            const HeaderFields* header, std::error_code& error) {
    switch (file.ChangedSinceOpen(path)) {
        case ChangeSinceOpen::kSize:
            return FailureCause::kSizeChanged;
        case ChangeSinceOpen::kModificationTime:
        case ChangeSinceOpen::kReplaced:
            return FailureCause::kChangedWhileRepaired;
        case ChangeSinceOpen::kNone:
            break;
    }
    const bool same = StillAsPlanned(file, work.ranges, planned, error) &&
                      (header == nullptr || HeaderStillAsRead(file, *header, error));
    if (error) {
        return FailureCause::kSystemError;
    }
    if (!same) {
        return file.ChangedSinceOpen() == ChangeSinceOpen::kSize
                   ? FailureCause::kSizeChanged
                   : FailureCause::kChangedWhileRepaired;
    }
    return std::nullopt;
}

// A join in place cut short in the file's folder is finished or undone before any of its
// tracks is written: the join's journal holds each track as it read it, and a track repaired
// meanwhile would be taken for another program's change, its joined form discarded, and a
// fragment of the album's audio lost with it. The failure, when the join cannot be settled.
std::optional<ConversionOutcome> SettleUnfinishedJoin(const fs::path& path,
                                                      const RepairOptions& options, bool& settled) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    settled = false;
    if (!HoldsUnfinishedJoin(folder)) {
        return std::nullopt;
    }
    FolderLock lock;
    if (const std::error_code error = lock.Hold(folder, options.lockWait)) {
        return Failure(OutcomeFor(path), FailureStage::kWritingOutput,
                       FailureCause::kUnfinishedJoin, error);
    }
    const InterruptedJoin join = FinishInterruptedJoin(folder);
    if (join.problem && join.problem != InterruptedJoinProblem::kTrackChanged) {
        return Failure(OutcomeFor(path), FailureStage::kWritingOutput,
                       FailureCause::kUnfinishedJoin, join.error);
    }
    settled = true;
    return std::nullopt;
}

}  // namespace

bool SettleUnfinishedJoinBeside(const fs::path& file, std::chrono::milliseconds lockWait) {
    RepairOptions options;
    options.lockWait = lockWait;
    bool settled = false;
    return !SettleUnfinishedJoin(file, options, settled).has_value();
}

ConversionOutcome RepairInPlace(const fs::path& path, const RepairOptions& options) {
    // Before the file is opened: on Windows a join renames no file that is open.
    bool settled = false;
    if (std::optional<ConversionOutcome> failure = SettleUnfinishedJoin(path, options, settled)) {
        return *failure;
    }
    RegularFile file;
    if (const std::error_code error =
            file.Open(path, RegularFile::Access::kReadWrite, options.lockWait)) {
        return Failure(OutcomeFor(path), FailureStage::kWritingOutput, FailureCause::kSystemError,
                       error);
    }
    return RepairInPlace(path, file, options);
}

ConversionOutcome RepairInPlace(const fs::path& path, RegularFile& file,
                                const RepairOptions& options) {
    FileStream in(file);
    return RepairInPlace(path, file, in, options);
}

ConversionOutcome RepairInPlace(const fs::path& path, RegularFile& file, FileStream& in,
                                const RepairOptions& options) {
    bool settled = false;
    if (std::optional<ConversionOutcome> failure = SettleUnfinishedJoin(path, options, settled)) {
        return *failure;
    }
    // A track the join put in place, or back, is no longer the open file: the repair is of
    // the track that stands under the name now. The journal is gone, so this happens once.
    if (settled && file.ChangedSinceOpen(path) != ChangeSinceOpen::kNone) {
        if (const std::error_code error =
                file.Open(path, RegularFile::Access::kReadWrite, options.lockWait)) {
            return Failure(OutcomeFor(path), FailureStage::kWritingOutput,
                           FailureCause::kSystemError, error);
        }
        FileStream reopened(file);
        return RepairInPlace(path, file, reopened, options);
    }
    ConversionOutcome outcome = OutcomeFor(path);
    const RewritePlan plan = PlanRewrite(in, SilenceMode::kPaddingOnly);
    if (plan.failure) {
        outcome.layoutProblem = plan.layoutProblem;
        // Reads that came up short, or a header cut short, tell of a file that shrank while it
        // was read, not of a fault of the system or of the file.
        if (file.ChangedSinceOpen() == ChangeSinceOpen::kSize) {
            return Failure(outcome, FailureStage::kReadingSource, FailureCause::kSizeChanged);
        }
        return Failure(outcome, FailureStage::kReadingSource, *plan.failure, plan.error);
    }
    const Work work = WorkOf(plan, options);
    const bool fixHeader = options.fixHeader && plan.diagnosis.HasHeaderProblem();
    if (work.changes == 0 && !fixHeader) {
        outcome.status = ConversionStatus::kConverted;
        return outcome;
    }
    if (options.beforeWriting) {
        options.beforeWriting();
    }
    // The diagnosis read the group of blocks the padding lies in; nothing has been read
    // through the stream since.
    const PlannedBytes planned{in.Buffer().Held(), plan.diagnosis.blockFills};
    std::error_code readError;
    if (const std::optional<FailureCause> change = ChangeSincePlan(
            path, file, work, planned, fixHeader ? &plan.diagnosis.header : nullptr, readError)) {
        return Failure(outcome, FailureStage::kReadingSource, *change, readError);
    }
    RewriteResult rewritten = RewriteIn(file, work.ranges, work.rewrite, planned);
    if (fixHeader && !rewritten.error) {
        outcome.headerFixes = FixHeader(file, plan.diagnosis, rewritten.error);
    }
    if (options.keepModificationTime && !rewritten.error) {
        // The repair is made; a time that cannot be set back does not undo it.
        file.RestoreModificationTime();
    }
    if (const std::error_code closeError = file.Close(); !rewritten.error) {
        rewritten.error = closeError;
    }
    if (rewritten.error) {
        outcome.headerFixes.clear();
        return Failure(outcome, FailureStage::kWritingOutput, FailureCause::kSystemError,
                       rewritten.error);
    }
    outcome.status = ConversionStatus::kConverted;
    outcome.changedBytes = rewritten.changedBytes;
    outcome.changedInsideSamples = options.restore ? 0 : plan.diagnosis.ZeroRunBytes();
    outcome.paddingWasSilent = work.paddingWasSilent;
    return outcome;
}

}  // namespace dsf
