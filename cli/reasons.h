// What the command-line tool says about a refused candidate or a failed conversion, in the
// user's language, and the JSON words of why (wordings.h holds each fact's word and text).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album_join_in_place.h"
#include "dsf_inspect.h"
#include "tail_silencer.h"

namespace hushtail {

// The JSON word of a run's mode: "window" or "padding-only", or "restore" for a run that puts
// the format's 0x00 fill back.
std::string_view ModeWord(dsf::SilenceMode mode, bool restore);

// The JSON words of a writer's faults, in the order of dsf::FileProblem.
std::vector<std::string> ProblemWords(std::vector<dsf::FileProblem> problems);

// Why the candidate was refused, in the user's language; empty for an accepted one.
std::string RejectionText(const dsf::Inspection& inspection);

// What is wrong with a refused candidate, or a folder that could not be searched, in the
// user's language: "<path> is not a DSF file", "<path> could not be read" (a file that could
// not be read may well be a DSF file), "<path> could not be searched".
std::string RefusalSentence(const dsf::Inspection& inspection);

// The line that reports a refused candidate: the sentence and its reason.
std::string RefusalLine(const dsf::Inspection& inspection);

// What failed in a conversion, in the user's language: "<source> could not be read",
// "<copy> could not be written", "<copy> has already been made from another file in this run".
std::string FailureSentence(const dsf::ConversionOutcome& outcome);

// Why the conversion failed, in the user's language; empty unless it failed.
std::string FailureText(const dsf::ConversionOutcome& outcome);

// The JSON word of why: the rejection's for a refused candidate, the layout problem's for an
// accepted one whose padding cannot be found, nothing otherwise.
std::optional<std::string_view> CauseWord(const dsf::Inspection& inspection);
// The layout problem's word for a layout that does not add up, the failure's otherwise;
// nothing unless the conversion failed.
std::optional<std::string_view> CauseWord(const dsf::ConversionOutcome& outcome);

// Why a join that was cut short before could not be finished, in the user's language.
std::string InterruptedJoinText(const dsf::InterruptedJoin& interrupted);

}  // namespace hushtail
