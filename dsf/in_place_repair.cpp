// The repair in place: plan from the open file, write only when there is something to write.
#include "in_place_repair.h"

#include <optional>
#include <system_error>

#include "dsf_inspect.h"
#include "regular_file.h"
#include "zero_rewrite.h"

#if defined(_WIN32)
#include "windows_api.h"
#endif

namespace dsf {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)

// Windows keeps times in 100-nanosecond steps; the C library's way of setting them (which
// std::filesystem takes on MinGW) keeps whole seconds only, so the system's own calls
// carry the time over exactly.
class ModificationTime {
  public:
    explicit ModificationTime(const fs::path& path) {
        const HANDLE file = Open(path, FILE_READ_ATTRIBUTES);
        if (file != INVALID_HANDLE_VALUE) {
            known_ = ::GetFileTime(file, nullptr, nullptr, &time_) != 0;
            ::CloseHandle(file);
        }
    }
    void RestoreTo(const fs::path& path) const {
        const HANDLE file = known_ ? Open(path, FILE_WRITE_ATTRIBUTES) : INVALID_HANDLE_VALUE;
        if (file != INVALID_HANDLE_VALUE) {
            ::SetFileTime(file, nullptr, nullptr, &time_);
            ::CloseHandle(file);
        }
    }

  private:
    static HANDLE Open(const fs::path& path, DWORD access) {
        return ::CreateFileW(path.c_str(), access,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    FILETIME time_{};
    bool known_ = false;
};

#else

class ModificationTime {
  public:
    explicit ModificationTime(const fs::path& path) : time_(fs::last_write_time(path, error_)) {}
    void RestoreTo(const fs::path& path) const {
        std::error_code error;
        if (!error_) {
            fs::last_write_time(path, time_, error);
        }
    }

  private:
    std::error_code error_;
    fs::file_time_type time_;
};

#endif

// A failure before anything was written names the file as unreadable, one while writing as
// not writable, as the converter's messages do for a source and its copy.
ConversionOutcome Failure(ConversionOutcome outcome, FailureStage stage, FailureCause cause,
                          UserPrompts& prompts, std::error_code error = {}) {
    outcome.stage = stage;
    outcome.cause = cause;
    outcome.error = error;
    const bool reading = stage == FailureStage::kCopy;
    prompts.ShowMessage(
        PathText(outcome.output) + std::string(reading ? kCopyFailed : kWriteFailed),
        std::string(reading ? kCopyFailedCaption : kWriteFailedCaption));
    return outcome;
}

}  // namespace

namespace {

// The bytes the repair rewrites, as the plan gives them, and how many of them it changes.
struct Work {
    const std::vector<ByteRange>& ranges;
    Rewrite rewrite = Rewrite::kZerosToSilence;
    std::uint64_t changes = 0;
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
    return {diagnosis.paddingRanges, Rewrite::kAllToZero, padding - diagnosis.zerosInPadding};
}

}  // namespace

ConversionOutcome RepairInPlace(const fs::path& path, UserPrompts& prompts,
                                const RepairOptions& options) {
    RegularFile file;
    if (const std::error_code error = file.Open(path, RegularFile::Access::kReadWrite)) {
        ConversionOutcome outcome;
        outcome.output = path;
        return Failure(outcome, FailureStage::kWrite, FailureCause::kSystemError, prompts, error);
    }
    return RepairInPlace(path, file, prompts, options);
}

ConversionOutcome RepairInPlace(const fs::path& path, RegularFile& file, UserPrompts& prompts,
                                const RepairOptions& options) {
    FileStream in(file);
    return RepairInPlace(path, file, in, prompts, options);
}

ConversionOutcome RepairInPlace(const fs::path& path, RegularFile& file, FileStream& in,
                                UserPrompts& prompts, const RepairOptions& options) {
    ConversionOutcome outcome;
    outcome.output = path;
    // Opening the file changed nothing, so its time can still be taken; only when it is to be
    // put back, since that costs a status call per file.
    std::optional<ModificationTime> modified;
    if (options.keepModificationTime) {
        modified.emplace(path);
    }
    const RewritePlan plan = PlanRewrite(in, SilenceMode::kPaddingOnly);
    if (plan.failure) {
        outcome.layoutProblem = plan.layoutProblem;
        return Failure(outcome, FailureStage::kCopy, *plan.failure, prompts, plan.error);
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
    // The layout was read from the file at one size; a file that has grown or shrunk since
    // (still being copied in, or rewritten by another program) is not the one planned for.
    if (file.CurrentSize() != file.Size()) {
        return Failure(outcome, FailureStage::kCopy, FailureCause::kSizeChanged, prompts);
    }
    // The diagnosis read the group of blocks the padding lies in; nothing has been read since.
    RewriteResult rewritten = RewriteIn(file, work.ranges, work.rewrite, in.Buffer().Held());
    if (fixHeader && !rewritten.error) {
        outcome.headerFixes = FixHeader(file, plan.diagnosis, rewritten.error);
    }
    if (const std::error_code closeError = file.Close(); !rewritten.error) {
        rewritten.error = closeError;
    }
    if (rewritten.error) {
        outcome.headerFixes.clear();
        return Failure(outcome, FailureStage::kWrite, FailureCause::kSystemError, prompts,
                       rewritten.error);
    }
    if (modified) {
        modified->RestoreTo(path);
    }
    outcome.status = ConversionStatus::kConverted;
    outcome.changedBytes = rewritten.changedBytes;
    outcome.changedInsideSamples = options.restore ? 0 : plan.diagnosis.ZeroRunBytes();
    return outcome;
}

}  // namespace dsf
