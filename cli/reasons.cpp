#include "reasons.h"

#include <algorithm>

#include "intake.h"
#include "platform.h"
#include "translation.h"
#include "window_messages.h"

namespace hushtail {
namespace {

std::string_view ProblemWord(dsf::FileProblem problem) {
    switch (problem) {
        case dsf::FileProblem::kFileSize:
            return "file-size";
        case dsf::FileProblem::kMetadataPointer:
            return "metadata-pointer";
        case dsf::FileProblem::kDataSize:
            return "data-size";
        case dsf::FileProblem::kExtraBlocks:
            return "extra-blocks";
        case dsf::FileProblem::kZeroRun:
            return "zero-run";
    }
    return {};
}

// The system's own words, such as "No such file or directory" for a mistyped name.
std::string UnreadableText(const dsf::Inspection& inspection) {
    return inspection.error ? ErrorText(inspection.error) : Tr("not a regular file");
}

}  // namespace

std::string_view RejectReasonWord(dsf::RejectReason reason) {
    switch (reason) {
        case dsf::RejectReason::kExtension:
            return "extension";
        case dsf::RejectReason::kUnreadable:
            return "unreadable";
        case dsf::RejectReason::kNotDsf:
            return "not-dsf";
        case dsf::RejectReason::kSampleRate:
            return "sample-rate";
        case dsf::RejectReason::kTruncated:
            return "truncated";
        case dsf::RejectReason::kDataChunkTooSmall:
            return "data-size-too-small";
        case dsf::RejectReason::kFolderUnsearched:
            return "folder-unsearched";
    }
    return {};
}

std::string_view ModeWord(dsf::SilenceMode mode, bool restore) {
    if (restore) {
        return "restore";
    }
    return mode == dsf::SilenceMode::kPaddingOnly ? "padding-only" : "window";
}

std::string_view PaddingWord(dsf::PaddingState padding) {
    switch (padding) {
        case dsf::PaddingState::kZero:
            return "zero";
        case dsf::PaddingState::kSilent:
            return "silent";
        case dsf::PaddingState::kNone:
            return "none";
        case dsf::PaddingState::kUnknown:
            return "unknown";
    }
    return {};
}

std::vector<std::string> ProblemWords(std::vector<dsf::FileProblem> problems) {
    // Scripts may compare the arrays whole, so the order is this tool's, whatever the order
    // the problems were found in.
    std::sort(problems.begin(), problems.end());
    std::vector<std::string> words;
    for (const dsf::FileProblem problem : problems) {
        words.emplace_back(ProblemWord(problem));
    }
    return words;
}

std::string_view LayoutProblemText(dsf::LayoutProblem problem) {
    switch (problem) {
        case dsf::LayoutProblem::kHeaderCutShort:
            return Tr("the file ends inside the 92 bytes of a DSF header");
        case dsf::LayoutProblem::kDsdChunk:
            return Tr("the file does not begin with a 28-byte DSD chunk");
        case dsf::LayoutProblem::kFmtChunk:
            return Tr("no 52-byte fmt chunk follows the DSD chunk");
        case dsf::LayoutProblem::kFormatVersion:
            return Tr("the format version is not 1");
        case dsf::LayoutProblem::kFormatId:
            return Tr("the format is not DSD raw (format id 0)");
        case dsf::LayoutProblem::kDataChunkPlace:
            return Tr("no data chunk follows the fmt chunk");
        case dsf::LayoutProblem::kDataChunkSize:
            return Tr("the data chunk's size does not fit the file");
        case dsf::LayoutProblem::kFieldsMissing:
            return Tr("the fmt chunk ends before its channel, sample and block fields");
        case dsf::LayoutProblem::kChannelCount:
            return Tr("the channel count is not 1 to 6");
        case dsf::LayoutProblem::kBitsPerSample:
            return Tr("the bits per sample are neither 1 nor 8");
        case dsf::LayoutProblem::kBlockSize:
            return Tr("the block size is not 4096");
        case dsf::LayoutProblem::kPartialGroup:
            return Tr("the sample data is not a whole number of blocks for every channel");
        case dsf::LayoutProblem::kSampleCount:
            return Tr("the sample count reaches past the sample data");
        case dsf::LayoutProblem::kAudioAfterCount:
            return Tr("blocks after the sample count hold audio, not padding");
    }
    return {};
}

std::string RejectionText(const dsf::Inspection& inspection) {
    if (!inspection.rejection) {
        return {};
    }
    switch (*inspection.rejection) {
        case dsf::RejectReason::kExtension:
            return Tr("the extension is not .dsf or .DSF");
        case dsf::RejectReason::kUnreadable:
            return UnreadableText(inspection);
        case dsf::RejectReason::kNotDsf:
            return Tr("no DSF fmt and data chunks");
        case dsf::RejectReason::kSampleRate:
            return Format(Tr("unsupported sampling rate %s Hz"),
                          {std::to_string(inspection.sampleRate.value_or(0))});
        case dsf::RejectReason::kTruncated:
            return Tr("the file is cut short");
        case dsf::RejectReason::kDataChunkTooSmall:
            return Tr("the data chunk's size is too small to hold its 12-byte header");
        case dsf::RejectReason::kFolderUnsearched:
            return ErrorText(inspection.error);
    }
    return {};
}

std::string RefusalMessage(const dsf::Inspection& inspection) {
    const std::string path = dsf::PathText(inspection.path);
    switch (inspection.rejection.value_or(dsf::RejectReason::kNotDsf)) {
        case dsf::RejectReason::kUnreadable:
            // A file that could not be read may well be a DSF file: it is reported as
            // unreadable, not as the wrong kind of file.
            return path + std::string(dsf::kCopyFailed);
        case dsf::RejectReason::kFolderUnsearched:
            return path + std::string(dsf::kFolderUnsearchedMessage);
        default:
            return dsf::NotDsfMessage(path);
    }
}

std::string RefusalLine(const dsf::Inspection& inspection) {
    return MessageInUserLanguage(RefusalMessage(inspection)) + ": " + RejectionText(inspection);
}

std::string FailureText(const dsf::ConversionOutcome& outcome) {
    if (outcome.status != dsf::ConversionStatus::kFailed) {
        return {};
    }
    switch (outcome.cause) {
        case dsf::FailureCause::kSystemError:
            return ErrorText(outcome.error);
        case dsf::FailureCause::kOutputFolder:
            return Format(Tr("the output folder cannot be created: %s"),
                          {ErrorText(outcome.error)});
        case dsf::FailureCause::kNoSampleData:
            return Tr("the copy holds no complete data chunk (the source changed or is cut short)");
        case dsf::FailureCause::kLayout:
            return std::string(LayoutProblemText(outcome.layoutProblem));
        case dsf::FailureCause::kSameOutputInRun:
            return Tr("another file of this run has the same output name");
        case dsf::FailureCause::kSizeChanged:
            return Tr("the file changed size while it was being repaired");
        case dsf::FailureCause::kChangedWhileRepaired:
            return Tr("the file was changed or replaced while it was being repaired");
    }
    return {};
}

}  // namespace hushtail
