// The words of the human-readable reports beyond the messages and reasons, in the user's
// language: the inspect table's headers and cells, and what convert says of each file and of
// its run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsf_inspect.h"
#include "run_events.h"

namespace hushtail {

// The headers of the inspect table: the desktop window's five columns (file name, sampling
// rate, zero fill, ID3 tag, file path), then padding and problems.
std::vector<std::string> TableHeaders();

// A zero fill or ID3 tag cell: yes, no, or empty when it is not known.
std::string_view VerdictCell(const std::optional<bool>& verdict);

// The problems column: the writer's faults in words, then, when the padding cannot be found,
// why; "-" when there is nothing to say.
std::string ProblemsCell(const dsf::Inspection& inspection);

// What became of one file in a convert run, in the order the summary counts them.
using FileResult = engine::Verdict;
inline constexpr std::size_t kFileResultCount = engine::kVerdictCount;

// A file that was converted, repaired or restored.
struct FileChange {
    FileResult result = FileResult::kConverted;
    std::uint64_t changedBytes = 0;
    std::uint64_t changedInsideSamples = 0;
    std::vector<dsf::FileProblem> headerFixes;
    // A restore: the padding held no 0x00 before it (dsf::ConversionOutcome::paddingWasSilent).
    bool paddingWasSilent = false;
};

// The line for a converted file: its path, what happened, and the header fields fixed.
std::string ChangeLine(const std::string& path, const FileChange& change);

// The line for an existing copy that --no, or the user at the terminal, chose to keep.
std::string KeptLine(const std::string& copyPath);

// The files of a run by what became of them, the headers fixed among them, and the restored
// ones whose padding was silent before.
using RunTally = engine::RunTally;

// The last line of a run, such as "3 repaired, 1 already silent, 2 refused", or
// "2 restored, 1 had silent padding before".
std::string SummaryLine(const RunTally& tally);

}  // namespace hushtail
