// What the command-line tool says about a refused candidate or a failed conversion: the
// words of its JSON, which are the same in every language, and the reasons it adds after the
// messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dsf_inspect.h"
#include "tail_silencer.h"

namespace hushtail {

// The JSON word of a rejection: "extension", "unreadable", "not-dsf", "sample-rate",
// "truncated", "data-size-too-small", or "folder-unsearched" for a folder that could not be
// searched.
std::string_view RejectReasonWord(dsf::RejectReason reason);

// The JSON word of a run's mode: "window" or "padding-only", or "restore" for a run that puts
// the format's 0x00 fill back.
std::string_view ModeWord(dsf::SilenceMode mode, bool restore);

// The JSON word of a padding state: "zero", "silent", "none" or "unknown".
std::string_view PaddingWord(dsf::PaddingState padding);

// The JSON words of a writer's faults, in the order of dsf::FileProblem: "file-size",
// "metadata-pointer", "data-size", "extra-blocks", "zero-run".
std::vector<std::string> ProblemWords(std::vector<dsf::FileProblem> problems);

// Why the padding cannot be found, in the user's language.
std::string_view LayoutProblemText(dsf::LayoutProblem problem);

// Why the candidate was refused, in the user's language; empty for an accepted one.
std::string RejectionText(const dsf::Inspection& inspection);

// The message for a refused candidate, or a folder that could not be searched, in the
// desktop window's words: the path and what is wrong with it.
std::string RefusalMessage(const dsf::Inspection& inspection);

// The line that reports a refused candidate in the user's language: the message and its
// reason.
std::string RefusalLine(const dsf::Inspection& inspection);

// Why the conversion failed, in the user's language; empty unless it failed.
std::string FailureText(const dsf::ConversionOutcome& outcome);

}  // namespace hushtail
