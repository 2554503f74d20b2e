#include "fact_words.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "system_error_text.h"

namespace hushtail {

std::string ErrorText(const std::error_code& error) {
#if defined(_WIN32)
    // Windows has no words for it: a folder stands where the file was to go.
    if (error == std::errc::is_a_directory) {
        // Translators: the system's words for a folder where a file was to go, as the C
        // library of Linux says them (strerror of EISDIR); Windows has none of its own.
        return Tr("Is a directory");
    }
    return SystemErrorText(error,
                           EnglishTextsOnThread() ? ErrorLanguage::kEnglish : ErrorLanguage::kUser);
#else
    return SystemErrorText(error);
#endif
}
namespace {

// Each table lists its enum's values in their order, so that a value is its own index; the
// tests walk every value through it.
template <typename Fact, std::size_t size>
const Wording<Fact>& Lookup(const std::array<Wording<Fact>, size>& table, Fact fact) {
    return table.at(static_cast<std::size_t>(fact));
}

using dsf::FailureCause;
using dsf::FileProblem;
using dsf::LayoutProblem;
using dsf::PaddingState;
using dsf::RejectReason;

constexpr std::array<Wording<RejectReason>, 9> kRejectReasons = {{
    {RejectReason::kExtension, "extension", TrNoop("the extension is not .dsf or .DSF")},
    // The system's own words, such as "No such file or directory" for a mistyped name.
    {RejectReason::kUnreadable, "unreadable"},
    {RejectReason::kNotDsf, "not-dsf", TrNoop("no DSF fmt and data chunks")},
    {RejectReason::kSampleRate, "sample-rate", TrNoop("unsupported sampling rate %s Hz")},
    {RejectReason::kTruncated, "truncated", TrNoop("the file is cut short")},
    {RejectReason::kDataChunkTooSmall, "data-size-too-small",
     TrNoop("the data chunk's size is too small to hold its 12-byte header")},
    // Said by the DFF problem.
    {RejectReason::kDffProblem, "dff"},
    {RejectReason::kDffInPlace, "dff-in-place",
     TrNoop("a DFF file is converted to a copy, never in place")},
    {RejectReason::kFolderUnsearched, "folder-unsearched"},
}};

constexpr std::array<Wording<LayoutProblem>, 14> kLayoutProblems = {{
    {LayoutProblem::kHeaderCutShort, "header-cut-short",
     TrNoop("the file ends inside the 92 bytes of a DSF header")},
    {LayoutProblem::kDsdChunk, "dsd-chunk",
     TrNoop("the file does not begin with a 28-byte DSD chunk")},
    {LayoutProblem::kFmtChunk, "fmt-chunk", TrNoop("no 52-byte fmt chunk follows the DSD chunk")},
    {LayoutProblem::kFormatVersion, "format-version", TrNoop("the format version is not 1")},
    {LayoutProblem::kFormatId, "format-id", TrNoop("the format is not DSD raw (format id 0)")},
    {LayoutProblem::kDataChunkPlace, "data-chunk-place",
     TrNoop("no data chunk follows the fmt chunk")},
    {LayoutProblem::kDataChunkSize, "data-chunk-size",
     TrNoop("the data chunk's size does not fit the file")},
    {LayoutProblem::kFieldsMissing, "fmt-fields-missing",
     TrNoop("the fmt chunk ends before its channel, sample and block fields")},
    {LayoutProblem::kChannelCount, "channel-count", TrNoop("the channel count is not 1 to 6")},
    {LayoutProblem::kBitsPerSample, "bits-per-sample",
     TrNoop("the bits per sample are neither 1 nor 8")},
    {LayoutProblem::kBlockSize, "block-size", TrNoop("the block size is not 4096")},
    {LayoutProblem::kPartialGroup, "partial-block-group",
     TrNoop("the sample data is not a whole number of blocks for every channel")},
    {LayoutProblem::kSampleCount, "count-past-data",
     TrNoop("the sample count reaches past the sample data")},
    {LayoutProblem::kAudioAfterCount, "audio-after-count",
     TrNoop("blocks after the sample count hold audio, not padding")},
}};

constexpr std::array<Wording<FailureCause>, 10> kFailureCauses = {{
    // The system's own words.
    {FailureCause::kSystemError, "system-error"},
    {FailureCause::kOutputFolder, "output-folder",
     TrNoop("the output folder cannot be created: %s")},
    {FailureCause::kNoSampleData, "no-sample-data",
     TrNoop("the copy holds no complete data chunk (the source changed or is cut short)")},
    // Said by the layout problem.
    {FailureCause::kLayout, "layout"},
    {FailureCause::kSameOutputInRun, "same-output-in-run",
     TrNoop("another file of this run has the same output name")},
    {FailureCause::kSizeChanged, "size-changed",
     TrNoop("the file changed size while it was being repaired")},
    {FailureCause::kChangedWhileRepaired, "changed-while-repaired",
     TrNoop("the file was changed or replaced while it was being repaired")},
    {FailureCause::kUnfinishedJoin, "unfinished-join",
     TrNoop("its folder holds a join in place that was cut short and is not finished")},
    // Said more closely by the DFF problem.
    {FailureCause::kDffProblem, "dff-problem", TrNoop("the DFF file cannot be converted")},
    {FailureCause::kOutputIsSource, "output-is-source",
     TrNoop("a file of that name is converted in this run, and a copy never takes its place")},
}};

using dsf::DffProblem;

constexpr std::array<Wording<DffProblem>, 15> kDffProblems = {{
    {DffProblem::kNotDff, "dff-not-dff", TrNoop("the file does not begin with a DSDIFF form")},
    {DffProblem::kChunkPastParent, "dff-chunk-past-parent",
     TrNoop("a chunk reaches past the chunk that holds it or past the end of the file")},
    {DffProblem::kNoProperties, "dff-no-properties",
     TrNoop("the DFF file has no sound properties")},
    {DffProblem::kPropertyMissing, "dff-property-missing",
     TrNoop("the properties lack the sampling rate, the channels or the compression")},
    {DffProblem::kPropertyField, "dff-property-field",
     TrNoop("a property chunk is too small for its fields, or names no channels")},
    {DffProblem::kSampleRate, "dff-sample-rate",
     TrNoop("the sampling rate is not one a DSF file can hold")},
    {DffProblem::kChannelLayout, "dff-channel-layout",
     TrNoop("the channels make none of the layouts a DSF file can hold")},
    {DffProblem::kCompressed, "dff-compressed",
     TrNoop("the sound data is DST compressed, which this program does not decode")},
    {DffProblem::kNoSoundData, "dff-no-sound-data", TrNoop("the DFF file has no sound data chunk")},
    {DffProblem::kSoundDataSize, "dff-sound-data-size",
     TrNoop("the sound data is not a whole number of bytes for every channel")},
    {DffProblem::kMetadataField, "dff-metadata-field",
     TrNoop("an artist, title or marker chunk is too small for its fields or its text")},
    {DffProblem::kMetadataTooLarge, "dff-metadata-too-large",
     TrNoop("the file holds more text, markers or chunks than this program reads")},
    {DffProblem::kMarkNotOnByte, "dff-mark-not-on-byte",
     TrNoop("a track starts inside a byte of the sound data")},
    {DffProblem::kMarkOutsideAudio, "dff-mark-outside-audio",
     TrNoop("a track starts before the sound data or past its end")},
    {DffProblem::kTrackEmpty, "dff-track-empty",
     TrNoop("two tracks start at the same place, or one starts at the very end")},
}};

constexpr std::array<Wording<FileProblem>, 5> kFileProblems = {{
    {FileProblem::kFileSize, "file-size", TrNoop("file size")},
    {FileProblem::kMetadataPointer, "metadata-pointer", TrNoop("metadata pointer")},
    {FileProblem::kDataSize, "data-size", TrNoop("data size")},
    {FileProblem::kExtraBlocks, "extra-blocks", TrNoop("extra blocks")},
    {FileProblem::kZeroRun, "zero-run", TrNoop("zero run")},
}};

constexpr std::array<Wording<PaddingState>, 4> kPaddingStates = {{
    // Translators: the padding holds 0x00 bytes, which a repair would change.
    {PaddingState::kZero, "zero", TrNoop("zeros")},
    {PaddingState::kSilent, "silent", TrNoop("silent")},
    {PaddingState::kNone, "none", TrNoop("none")},
    {PaddingState::kUnknown, "unknown", TrNoop("unknown")},
}};

using dsf::JoinCause;

constexpr std::array<Wording<JoinCause>, 13> kJoinCauses = {{
    {JoinCause::kIncomplete, "incomplete",
     TrNoop("not every DSF file of the folder is in the run")},
    {JoinCause::kHoldsCopies, "holds-copies",
     TrNoop("the folder holds earlier copies beside their sources")},
    {JoinCause::kSingleTrack, "single-track", TrNoop("the folder holds one track")},
    {JoinCause::kAlbumsDiffer, "albums-differ", TrNoop("the tracks carry different album titles")},
    {JoinCause::kTrackOrder, "track-order",
     TrNoop("the tracks' numbers do not rise in the order of their names")},
    {JoinCause::kLayout, "layout",
     TrNoop("a track's padding cannot be found, or bytes that are not an ID3 tag follow its "
            "sample data")},
    {JoinCause::kFormatsDiffer, "formats-differ",
     TrNoop("the tracks differ in channels, sampling rate or bits per sample, or a block size "
            "is not 4096")},
    {JoinCause::kUnaligned, "unaligned",
     TrNoop("a track other than the last ends inside a byte of its samples")},
    {JoinCause::kShortTrack, "short-track",
     TrNoop("a track other than the last would be left without a whole block")},
    {JoinCause::kInterruptedJoin, "interrupted-join",
     TrNoop("a join in place of the folder was cut short and is not finished; the next join "
            "in place of the folder finishes it")},
    {JoinCause::kLinked, "linked",
     TrNoop("a track is a symbolic link or has other hard links, which a join in place would "
            "part it from")},
    {JoinCause::kBusy, "busy",
     TrNoop("another join of the folder is under way; its tracks were left as they are")},
    {JoinCause::kTooManyTracks, "too-many-tracks",
     TrNoop("the album has more tracks than this program may hold open at once, which a join "
            "in place must")},
}};

}  // namespace

const Wording<JoinCause>& WordingOf(JoinCause cause) {
    return Lookup(kJoinCauses, cause);
}

const Wording<RejectReason>& WordingOf(RejectReason reason) {
    return Lookup(kRejectReasons, reason);
}

const Wording<LayoutProblem>& WordingOf(LayoutProblem problem) {
    return Lookup(kLayoutProblems, problem);
}

const Wording<FailureCause>& WordingOf(FailureCause cause) {
    return Lookup(kFailureCauses, cause);
}

const Wording<DffProblem>& WordingOf(DffProblem problem) {
    return Lookup(kDffProblems, problem);
}

const Wording<FileProblem>& WordingOf(FileProblem problem) {
    return Lookup(kFileProblems, problem);
}

const Wording<PaddingState>& WordingOf(PaddingState padding) {
    return Lookup(kPaddingStates, padding);
}

// The sentences and reasons made of the words.

std::string Reason::Text() const {
    std::vector<std::string> filled;
    for (const Argument& argument : arguments) {
        const std::error_code* error = std::get_if<std::error_code>(&argument);
        filled.push_back(error != nullptr ? ErrorText(*error) : std::get<std::string>(argument));
    }
    if (pattern == nullptr) {
        return filled.empty() ? std::string() : filled.front();
    }
    if (filled.empty()) {
        // As it stands: a text without arguments is no format, whatever its percent signs.
        return Tr(pattern);
    }
    const std::vector<std::string_view> views(filled.begin(), filled.end());
    return Format(Tr(pattern), views);
}

// EnglishTexts also gives the system's errors in English, where the system has them.
std::string Reason::EnglishText() const {
    const EnglishTexts english;
    return Text();
}

std::string_view ModeWord(dsf::SilenceMode mode, bool restore) {
    if (restore) {
        return "restore";
    }
    return mode == dsf::SilenceMode::kPaddingOnly ? "padding-only" : "window";
}

std::vector<std::string> ProblemWords(std::vector<dsf::FileProblem> problems) {
    // Scripts may compare the arrays whole, so the order is this tool's, whatever the order
    // the problems were found in.
    std::sort(problems.begin(), problems.end());
    std::vector<std::string> words;
    for (const dsf::FileProblem problem : problems) {
        words.emplace_back(WordingOf(problem).word);
    }
    return words;
}

std::string RefusalSentence(const dsf::Inspection& inspection) {
    const std::string path = dsf::PathText(inspection.path);
    switch (inspection.rejection.value_or(dsf::RejectReason::kNotDsf)) {
        case dsf::RejectReason::kUnreadable:
            return Format(Tr("%s could not be read"), {path});
        case dsf::RejectReason::kFolderUnsearched:
            return Format(Tr("%s could not be searched"), {path});
        case dsf::RejectReason::kDffProblem:
        case dsf::RejectReason::kDffInPlace:
            return Format(Tr("%s cannot be converted"), {path});
        default:
            return Format(Tr("%s is not a DSF file"), {path});
    }
}

Reason RefusalReason(const dsf::Inspection& inspection) {
    if (!inspection.rejection) {
        return {};
    }
    const char* text = WordingOf(*inspection.rejection).text;
    switch (*inspection.rejection) {
        case dsf::RejectReason::kUnreadable:
            // The system's own words, such as "No such file or directory" for a mistyped name.
            return inspection.error ? Reason{nullptr, {inspection.error}}
                                    : Reason{TrNoop("not a regular file")};
        case dsf::RejectReason::kFolderUnsearched:
            return {nullptr, {inspection.error}};
        case dsf::RejectReason::kSampleRate:
            return {text, {std::to_string(inspection.sampleRate.value_or(0))}};
        case dsf::RejectReason::kDffProblem:
            return {WordingOf(inspection.dffProblem.value_or(dsf::DffProblem::kNotDff)).text};
        default:
            return {text};
    }
}

std::string RefusalLine(const dsf::Inspection& inspection) {
    return RefusalSentence(inspection) + ": " + RefusalReason(inspection).Text();
}

std::string FailureSentence(const dsf::ConversionOutcome& outcome) {
    const std::string path = dsf::PathText(outcome.Subject());
    if (outcome.stage == dsf::FailureStage::kReadingSource) {
        return Format(Tr("%s could not be read"), {path});
    }
    if (outcome.cause == dsf::FailureCause::kSameOutputInRun) {
        return Format(Tr("%s has already been made from another file in this run"), {path});
    }
    return Format(Tr("%s could not be written"), {path});
}

std::optional<Reason> FailureReason(const dsf::ConversionOutcome& outcome) {
    if (outcome.status != dsf::ConversionStatus::kFailed) {
        return std::nullopt;
    }
    switch (outcome.cause) {
        case dsf::FailureCause::kSystemError:
            return Reason{nullptr, {outcome.error}};
        case dsf::FailureCause::kOutputFolder:
            return Reason{WordingOf(outcome.cause).text, {outcome.error}};
        case dsf::FailureCause::kLayout:
            return Reason{WordingOf(outcome.layoutProblem).text};
        case dsf::FailureCause::kDffProblem:
            return Reason{WordingOf(outcome.dffProblem).text};
        default:
            return Reason{WordingOf(outcome.cause).text};
    }
}

std::optional<std::string_view> CauseWord(const dsf::Inspection& inspection) {
    if (inspection.rejection == dsf::RejectReason::kDffProblem && inspection.dffProblem) {
        return WordingOf(*inspection.dffProblem).word;
    }
    if (inspection.rejection) {
        return WordingOf(*inspection.rejection).word;
    }
    if (inspection.padding == dsf::PaddingState::kUnknown && inspection.paddingUnknownBecause) {
        return WordingOf(*inspection.paddingUnknownBecause).word;
    }
    return std::nullopt;
}

std::optional<std::string_view> CauseWord(const dsf::ConversionOutcome& outcome) {
    if (outcome.status != dsf::ConversionStatus::kFailed) {
        return std::nullopt;
    }
    if (outcome.cause == dsf::FailureCause::kLayout) {
        return WordingOf(outcome.layoutProblem).word;
    }
    if (outcome.cause == dsf::FailureCause::kDffProblem) {
        return WordingOf(outcome.dffProblem).word;
    }
    return WordingOf(outcome.cause).word;
}

std::string InterruptedJoinText(const dsf::InterruptedJoin& interrupted) {
    const std::string path = dsf::PathText(interrupted.causedBy);
    switch (interrupted.problem.value_or(dsf::InterruptedJoinProblem::kNotFinished)) {
        case dsf::InterruptedJoinProblem::kJournalUnreadable:
            if (interrupted.error == std::errc::illegal_byte_sequence) {
                return Format(Tr("%s is not a journal of this program's; remove it to join the "
                                 "album again"),
                              {path});
            }
            return Format(Tr("its journal %s could not be read: %s"),
                          {path, ErrorText(interrupted.error)});
        case dsf::InterruptedJoinProblem::kTrackChanged:
            return Format(Tr("%s changed after the join was cut short and was left as it is; "
                             "the tracks on either side of it may now share some milliseconds "
                             "of audio, or lack them"),
                          {path});
        case dsf::InterruptedJoinProblem::kNotFinished:
            break;
    }
    return Format(Tr("%s could not be replaced: %s; run the join again to finish it"),
                  {path, ErrorText(interrupted.error)});
}

std::string ProblemList(std::vector<dsf::FileProblem> problems) {
    std::sort(problems.begin(), problems.end());
    std::vector<std::string> labels;
    for (const dsf::FileProblem problem : problems) {
        labels.emplace_back(TextOf(problem));
    }
    return JoinedList(labels);
}

std::string ProblemsCell(const dsf::Inspection& inspection) {
    std::string cell = ProblemList(inspection.problems);
    if (inspection.padding == dsf::PaddingState::kUnknown && inspection.paddingUnknownBecause) {
        cell += (cell.empty() ? "" : "; ") + std::string(TextOf(*inspection.paddingUnknownBecause));
    }
    return cell.empty() ? "-" : cell;
}

}  // namespace hushtail
