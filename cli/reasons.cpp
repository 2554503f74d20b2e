/*
 * Turns the outcome of an inspection, a conversion or a join cut short into sentences for people
 * and words for JSON. Each function chooses by the enums in the struct it is given and keeps
 * nothing between calls. Sentences go through Tr or TextOf and, where they have places to fill,
 * Format; the JSON words come from WordingOf. What failed and why are separate texts, which a
 * caller may join as RefusalLine does.
 */
#include "reasons.h"

#include <algorithm>

#include "platform.h"
#include "translation.h"
#include "wordings.h"

namespace hushtail {
namespace {

// The system's own words, such as "No such file or directory" for a mistyped name.
std::string UnreadableText(const dsf::Inspection& inspection) {
    // Without an error code there is no system message to quote, so the text says what is wrong
    // with the path itself.
    return inspection.error ? ErrorText(inspection.error) : Tr("not a regular file");
}

}  // namespace

// Restore wins over the mode: with restore true the word is "restore", whichever mode is passed
// along.
std::string_view ModeWord(dsf::SilenceMode mode, bool restore) {
    if (restore) {
        return "restore";
    }
    return mode == dsf::SilenceMode::kPaddingOnly ? "padding-only" : "window";
}

// The list is taken by value, so sorting it leaves the caller's order alone. Duplicates stay: two
// equal problems give two equal words.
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

std::string RejectionText(const dsf::Inspection& inspection) {
    if (!inspection.rejection) {
        return {};
    }
    switch (*inspection.rejection) {
        case dsf::RejectReason::kUnreadable:
            return UnreadableText(inspection);
        // Unlike kUnreadable, this case has no fallback text and counts on the error being set.
        case dsf::RejectReason::kFolderUnsearched:
            return ErrorText(inspection.error);
        // This text has a place for the rate: 44100 is put in as "44100", and a rate that was
        // never read as "0".
        case dsf::RejectReason::kSampleRate:
            return Format(TextOf(*inspection.rejection),
                          {std::to_string(inspection.sampleRate.value_or(0))});
        default:
            return std::string(TextOf(*inspection.rejection));
    }
}

std::string RefusalSentence(const dsf::Inspection& inspection) {
    const std::string path = dsf::PathText(inspection.path);
    // Meant for refused candidates: one without a rejection would also be called "not a DSF file".
    // So would each reason not named here, kSampleRate among them; RejectionText then gives the
    // detail.
    switch (inspection.rejection.value_or(dsf::RejectReason::kNotDsf)) {
        case dsf::RejectReason::kUnreadable:
            return Format(Tr("%s could not be read"), {path});
        case dsf::RejectReason::kFolderUnsearched:
            return Format(Tr("%s could not be searched"), {path});
        default:
            return Format(Tr("%s is not a DSF file"), {path});
    }
}

std::string RefusalLine(const dsf::Inspection& inspection) {
    return RefusalSentence(inspection) + ": " + RejectionText(inspection);
}

std::string FailureSentence(const dsf::ConversionOutcome& outcome) {
    const std::string path = dsf::PathText(outcome.Subject());
    // The stage is tested before the cause, so a failure while reading the source is told as such
    // whatever its cause.
    if (outcome.stage == dsf::FailureStage::kReadingSource) {
        return Format(Tr("%s could not be read"), {path});
    }
    if (outcome.cause == dsf::FailureCause::kSameOutputInRun) {
        return Format(Tr("%s has already been made from another file in this run"), {path});
    }
    return Format(Tr("%s could not be written"), {path});
}

std::string FailureText(const dsf::ConversionOutcome& outcome) {
    // The cause is a plain enum that holds some value even after a success, so only the status
    // tells whether it means anything.
    if (outcome.status != dsf::ConversionStatus::kFailed) {
        return {};
    }
    switch (outcome.cause) {
        case dsf::FailureCause::kSystemError:
            return ErrorText(outcome.error);
        // The system's error is set inside a sentence about the output folder, since alone it
        // would not say what it concerns.
        case dsf::FailureCause::kOutputFolder:
            return Format(TextOf(outcome.cause), {ErrorText(outcome.error)});
        case dsf::FailureCause::kLayout:
            return std::string(TextOf(outcome.layoutProblem));
        default:
            return std::string(TextOf(outcome.cause));
    }
}

std::optional<std::string_view> CauseWord(const dsf::Inspection& inspection) {
    if (inspection.rejection) {
        return WordingOf(*inspection.rejection).word;
    }
    // Both parts are needed: padding can be unknown with no reason recorded, and then there is no
    // word to give.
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
    return WordingOf(outcome.cause).word;
}

std::string InterruptedJoinText(const dsf::InterruptedJoin& interrupted) {
    const std::string path = dsf::PathText(interrupted.causedBy);
    // A join with no recorded problem is treated as kNotFinished, which leaves the switch for the
    // sentence at the end.
    switch (interrupted.problem.value_or(dsf::InterruptedJoinProblem::kNotFinished)) {
        case dsf::InterruptedJoinProblem::kJournalUnreadable:
            // This one code marks a journal whose content is not this program's; other errors are
            // quoted in the system's words.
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

}  // namespace hushtail
