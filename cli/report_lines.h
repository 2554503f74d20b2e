// The report's own lines, in the user's language, beyond the words for the format library's
// facts (fact_words.h): the inspect table's headers and yes/no cells, and what convert and
// plot say of each file they changed or kept and of a run as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fact_words.h"
#include "run_events.h"

namespace hushtail {

// The headers of the inspect table: the desktop window's five columns (file name, sampling
// rate, zero fill, ID3 tag, file path), then padding and problems.
std::vector<std::string> TableHeaders();

// A zero fill or ID3 tag cell: yes, no, or empty when it is not known.
std::string_view VerdictCell(const std::optional<bool>& verdict);

// What became of one file of a convert run, and what it changed: its counts and header fixes
// tell of a file that was converted, repaired, joined or restored.
struct FileChange {
    engine::Verdict verdict = engine::Verdict::kConverted;
    std::uint64_t changedBytes = 0;
    std::uint64_t changedInsideSamples = 0;
    std::vector<dsf::FileProblem> headerFixes;
    // A restore: the padding held no 0x00 before it (dsf::ConversionOutcome::paddingWasSilent).
    bool paddingWasSilent = false;
    // The DSF file written from a DFF source; empty for a DSF source. Nothing of it was
    // silenced, so its path is what there is to say.
    std::string writtenFromDff;
};

// The line for a converted file: its path, what happened, and the header fields fixed.
std::string ChangeLine(const std::string& path, const FileChange& change);

// The line for an existing copy that --no, or the user at the terminal, chose to keep.
std::string KeptLine(const std::string& copyPath);

// Why an existing copy was kept when there was no terminal to ask: its path, and the options
// that answer the question beforehand.
Reason KeptUnaskedReason(const std::string& copyPath);

// The last line of a run, such as "3 repaired, 1 already silent, 2 refused", or
// "2 restored, 1 had silent padding before".
std::string SummaryLine(const engine::RunTally& tally);

}  // namespace hushtail
