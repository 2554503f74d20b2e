// The tool's words for the format library's facts: one table per kind of fact, each entry
// its JSON word, which is the same in every language and in both commands, and its text for
// people, marked for translation and said in the user's language.
#pragma once

#include <string_view>

#include "album_join.h"
#include "dsf_inspect.h"
#include "tail_silencer.h"
#include "translation.h"

namespace hushtail {

// A fact's JSON word and its English text (TrNoop), or no text where the tool words the
// fact otherwise (the system's own reason).
template <typename Fact>
struct Wording {
    Fact fact;
    std::string_view word;
    const char* text = nullptr;
};

// Why a candidate was refused: "extension", "unreadable", "not-dsf", "sample-rate",
// "truncated", "data-size-too-small", "folder-unsearched".
const Wording<dsf::RejectReason>& WordingOf(dsf::RejectReason reason);
// Why the padding cannot be found: "header-cut-short", "dsd-chunk", "fmt-chunk",
// "format-version", "format-id", "data-chunk-place", "data-chunk-size", "fmt-fields-missing",
// "channel-count", "bits-per-sample", "block-size", "partial-block-group", "count-past-data",
// "audio-after-count".
const Wording<dsf::LayoutProblem>& WordingOf(dsf::LayoutProblem problem);
// Why a conversion failed: "system-error", "output-folder", "no-sample-data", "layout" (said
// by the layout problem's word instead), "same-output-in-run", "size-changed",
// "changed-while-repaired".
const Wording<dsf::FailureCause>& WordingOf(dsf::FailureCause cause);
// A writer's fault: "file-size", "metadata-pointer", "data-size", "extra-blocks", "zero-run".
const Wording<dsf::FileProblem>& WordingOf(dsf::FileProblem problem);
// The padding: "zero", "silent", "none", "unknown"; its text is the table's cell.
const Wording<dsf::PaddingState>& WordingOf(dsf::PaddingState padding);
// Why an album was not joined: "incomplete", "holds-copies", "single-track", "albums-differ",
// "track-order", "layout", "formats-differ", "unaligned", "short-track".
const Wording<dsf::JoinCause>& WordingOf(dsf::JoinCause cause);

// The text of a fact in the user's language; empty where the table has none.
template <typename Fact>
std::string_view TextOf(Fact fact) {
    const char* text = WordingOf(fact).text;
    return text == nullptr ? std::string_view() : std::string_view(Tr(text));
}

}  // namespace hushtail
