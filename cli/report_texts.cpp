#include "report_texts.h"

#include <algorithm>

#include "reasons.h"

namespace hushtail {
namespace {

constexpr std::array<std::string_view, kFileResultCount> kResultWords = {
    "repaired", "converted", "restored", "already silent", "kept", "refused", "failed",
};

std::string_view ProblemLabel(dsf::FileProblem problem) {
    switch (problem) {
        case dsf::FileProblem::kFileSize:
            return "file size";
        case dsf::FileProblem::kMetadataPointer:
            return "metadata pointer";
        case dsf::FileProblem::kDataSize:
            return "data size";
        case dsf::FileProblem::kExtraBlocks:
            return "extra blocks";
        case dsf::FileProblem::kZeroRun:
            return "zero run";
    }
    return {};
}

std::string ProblemLabels(std::vector<dsf::FileProblem> problems) {
    std::sort(problems.begin(), problems.end());
    std::string labels;
    for (const dsf::FileProblem problem : problems) {
        labels += (labels.empty() ? "" : ", ") + std::string(ProblemLabel(problem));
    }
    return labels;
}

std::string Bytes(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// A repair that changed bytes inside the sample count says so: those bytes were counted as
// audio, and a restore leaves them as they are.
std::string ChangedText(const FileChange& change) {
    std::string text = Bytes(change.changedBytes) + " changed";
    if (change.changedInsideSamples > 0) {
        text += ", " + std::to_string(change.changedInsideSamples) +
                " of them inside the sample count (a run of 0x00 its writer counted as samples)";
    }
    return text;
}

std::string WhatHappened(const FileChange& change) {
    const std::string word(kResultWords[static_cast<std::size_t>(change.result)]);
    switch (change.result) {
        case FileResult::kRepaired:
        case FileResult::kConverted:
            return word + ", " + ChangedText(change);
        case FileResult::kRestored:
            return word + ", " + Bytes(change.changedBytes) + " set back to 0x00";
        default:
            return word;
    }
}

std::string HeadersFixed(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " header fixed" : " headers fixed");
}

}  // namespace

std::string_view PaddingCell(dsf::PaddingState padding) {
    switch (padding) {
        case dsf::PaddingState::kZero:
            return "zeros";
        case dsf::PaddingState::kSilent:
            return "silent";
        case dsf::PaddingState::kNone:
            return "none";
        case dsf::PaddingState::kUnknown:
            return "unknown";
    }
    return {};
}

std::string ProblemsCell(const dsf::Inspection& inspection) {
    std::string cell = ProblemLabels(inspection.problems);
    if (inspection.padding == dsf::PaddingState::kUnknown && inspection.paddingUnknownBecause) {
        cell += (cell.empty() ? "" : "; ") +
                std::string(LayoutProblemText(*inspection.paddingUnknownBecause));
    }
    return cell.empty() ? "-" : cell;
}

std::string ChangeLine(const std::string& path, const FileChange& change) {
    std::string line = path + ": " + WhatHappened(change);
    if (!change.headerFixes.empty()) {
        line += "; header fields fixed: " + ProblemLabels(change.headerFixes);
    }
    return line;
}

std::string KeptLine(const std::string& copyPath) {
    return copyPath + ": exists and was kept";
}

std::string SummaryLine(const RunTally& tally) {
    std::vector<std::string> parts;
    for (std::size_t result = 0; result < kFileResultCount; ++result) {
        if (tally.files[result] > 0) {
            parts.push_back(std::to_string(tally.files[result]) + " " +
                            std::string(kResultWords[result]));
        }
        if (result == static_cast<std::size_t>(FileResult::kAlreadySilent) &&
            tally.headersFixed > 0) {
            parts.push_back(HeadersFixed(tally.headersFixed));
        }
    }
    std::string line;
    for (const std::string& part : parts) {
        line += (line.empty() ? "" : ", ") + part;
    }
    return line.empty() ? "no files" : line;
}

}  // namespace hushtail
