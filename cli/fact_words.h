// The tool's words for the format library's facts, the one catalogue of them: one table per
// kind of fact, each entry its JSON word, which is the same in every language and in every
// command, and its English text, marked for translation; and the sentences and reasons made
// of them: what is wrong with a refused file or a failed conversion, and why. A new fact's
// words go here; the report's own lines (what became of a file, the summary) are in
// report_lines.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "album_join.h"
#include "album_join_in_place.h"
#include "dsf_inspect.h"
#include "tail_silencer.h"
#include "translation.h"

namespace hushtail {

// The system's words for error, as UTF-8 (SystemErrorText): in the user's language, in
// English under EnglishTexts where the system has its English texts. On Windows, which has no
// words for a folder where a file was to go, the tool says it in its own.
std::string ErrorText(const std::error_code& error);

// A fact's JSON word and its English text (TrNoop), or no text where the tool words the
// fact otherwise (the system's own reason).
template <typename Fact>
struct Wording {
    Fact fact;
    std::string_view word;
    const char* text = nullptr;
};

// Why a candidate was refused: "extension", "unreadable", "not-dsf", "sample-rate",
// "truncated", "data-size-too-small", "dff" (said by the DFF problem's word instead),
// "dff-in-place", "folder-unsearched".
const Wording<dsf::RejectReason>& WordingOf(dsf::RejectReason reason);
// Why the padding cannot be found: "header-cut-short", "dsd-chunk", "fmt-chunk",
// "format-version", "format-id", "data-chunk-place", "data-chunk-size", "fmt-fields-missing",
// "channel-count", "bits-per-sample", "block-size", "partial-block-group", "count-past-data",
// "audio-after-count".
const Wording<dsf::LayoutProblem>& WordingOf(dsf::LayoutProblem problem);
// Why a conversion failed: "system-error", "output-folder", "no-sample-data", "layout" (said
// by the layout problem's word instead), "same-output-in-run", "size-changed",
// "changed-while-repaired", "unfinished-join", "dff-problem" (said by the DFF problem's word
// instead).
const Wording<dsf::FailureCause>& WordingOf(dsf::FailureCause cause);
// Why a DFF file is not converted: "dff-not-dff", "dff-chunk-past-parent",
// "dff-no-properties", "dff-property-missing", "dff-property-field", "dff-sample-rate",
// "dff-channel-layout", "dff-compressed", "dff-no-sound-data", "dff-sound-data-size",
// "dff-metadata-field", "dff-metadata-too-large", "dff-mark-not-on-byte",
// "dff-mark-outside-audio", "dff-track-empty".
const Wording<dsf::DffProblem>& WordingOf(dsf::DffProblem problem);
// A writer's fault: "file-size", "metadata-pointer", "data-size", "extra-blocks", "zero-run".
const Wording<dsf::FileProblem>& WordingOf(dsf::FileProblem problem);
// The padding: "zero", "silent", "none", "unknown"; its text is the table's cell.
const Wording<dsf::PaddingState>& WordingOf(dsf::PaddingState padding);
// Why an album was not joined: "incomplete", "holds-copies", "single-track", "albums-differ",
// "track-order", "layout", "formats-differ", "unaligned", "short-track", "interrupted-join",
// "linked", "busy", "too-many-tracks".
const Wording<dsf::JoinCause>& WordingOf(dsf::JoinCause cause);

// The text of a fact in the user's language; empty where the table has none.
template <typename Fact>
std::string_view TextOf(Fact fact) {
    const char* text = WordingOf(fact).text;
    return text == nullptr ? std::string_view() : std::string_view(Tr(text));
}

// The JSON word of a run's mode: "window" or "padding-only", or "restore" for a run that puts
// the format's 0x00 fill back.
std::string_view ModeWord(dsf::SilenceMode mode, bool restore);

// The JSON words of a writer's faults, in the order of dsf::FileProblem.
std::vector<std::string> ProblemWords(std::vector<dsf::FileProblem> problems);

// The JSON word of why: the rejection's for a refused candidate, the layout problem's for an
// accepted one whose padding cannot be found, nothing otherwise.
std::optional<std::string_view> CauseWord(const dsf::Inspection& inspection);
// The layout problem's word for a layout that does not add up, the failure's otherwise;
// nothing unless the conversion failed.
std::optional<std::string_view> CauseWord(const dsf::ConversionOutcome& outcome);

// Why something happened to a file, kept as a value until it is said: the text report says it
// in the user's language, the JSON report in English, from the one value. Its pattern is
// English, marked with TrNoop where it is written; the arguments fill its %s in turn, a path
// or a number as it is and the system's error in the words of the language it is said in.
struct Reason {
    using Argument = std::variant<std::string, std::error_code>;

    // No pattern: the reason is its one argument alone (the system's words for an error).
    const char* pattern = nullptr;
    std::vector<Argument> arguments = {};

    std::string Text() const;         // in the user's language
    std::string EnglishText() const;  // in English, whatever the user's language
};

// What is wrong with a refused candidate, or a folder that could not be searched, in the
// user's language: "<path> is not a DSF file", "<path> could not be read" (a file that could
// not be read may well be a DSF file), "<path> could not be searched".
std::string RefusalSentence(const dsf::Inspection& inspection);

// Why the candidate was refused; no words for an accepted one.
Reason RefusalReason(const dsf::Inspection& inspection);

// The line that reports a refused candidate: the sentence and its reason.
std::string RefusalLine(const dsf::Inspection& inspection);

// What failed in a conversion, in the user's language: "<source> could not be read",
// "<copy> could not be written", "<copy> has already been made from another file in this run".
std::string FailureSentence(const dsf::ConversionOutcome& outcome);

// Why the conversion failed; none unless it failed.
std::optional<Reason> FailureReason(const dsf::ConversionOutcome& outcome);

// Why a join that was cut short before could not be finished, in the user's language.
std::string InterruptedJoinText(const dsf::InterruptedJoin& interrupted);

// The writer's faults in words, in the order of dsf::FileProblem, as one list.
std::string ProblemList(std::vector<dsf::FileProblem> problems);

// The inspect table's problems column: the writer's faults in words, then, when the padding
// cannot be found, why; "-" when there is nothing to say.
std::string ProblemsCell(const dsf::Inspection& inspection);

}  // namespace hushtail
