#include "report_texts.h"

#include <algorithm>

#include "translation.h"
#include "wordings.h"

namespace hushtail {
namespace {

// What goes between the items of a list: a comma in English, "、" in Japanese.
std::string_view ListSeparator() {
    // Translators: between the items of a list, such as the parts of a run's summary.
    return Tr(", ");
}

std::string JoinedList(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        list += (i == 0 ? std::string_view() : ListSeparator());
        list += items[i];
    }
    return list;
}

std::string ProblemLabels(std::vector<dsf::FileProblem> problems) {
    std::sort(problems.begin(), problems.end());
    std::vector<std::string> labels;
    for (const dsf::FileProblem problem : problems) {
        labels.emplace_back(TextOf(problem));
    }
    return JoinedList(labels);
}

// The count put into its text, which TrN chose for it.
std::string Counted(const char* pattern, std::uint64_t count) {
    return Format(pattern, {std::to_string(count)});
}

// What a repair, a copy or a join changed. One that changed bytes inside the sample count
// says so: those bytes were counted as audio, and a restore leaves them as they are.
std::string ChangedText(const FileChange& change) {
    const std::uint64_t count = change.changedBytes;
    std::string text;
    switch (change.result) {
        case FileResult::kJoined:
            text =
                Counted(TrN("joined, %s byte changed", "joined, %s bytes changed", count), count);
            break;
        case FileResult::kRepaired:
            text = Counted(TrN("repaired, %s byte changed", "repaired, %s bytes changed", count),
                           count);
            break;
        default:
            text = Counted(TrN("converted, %s byte changed", "converted, %s bytes changed", count),
                           count);
            break;
    }
    if (change.changedInsideSamples > 0) {
        text += ListSeparator();
        text += Format(Tr("%s of them inside the sample count (a run of 0x00 its writer counted as "
                          "samples)"),
                       {std::to_string(change.changedInsideSamples)});
    }
    return text;
}

// A restore writes 0x00 over silence too: a file whose padding held no 0x00 before gets its
// click back, and says so.
std::string RestoredText(const FileChange& change) {
    std::string text = Counted(TrN("restored, %s byte set back to 0x00",
                                   "restored, %s bytes set back to 0x00", change.changedBytes),
                               change.changedBytes);
    if (change.paddingWasSilent) {
        text += ListSeparator();
        text += Tr("its padding was silent before");
    }
    return text;
}

std::string WhatHappened(const FileChange& change) {
    switch (change.result) {
        case FileResult::kJoined:
        case FileResult::kRepaired:
        case FileResult::kConverted:
            return ChangedText(change);
        case FileResult::kRestored:
            return RestoredText(change);
        case FileResult::kNothingToChange:
            return Tr("nothing to change");
        default:
            // The only other result of a file that was converted.
            return Tr("already silent");
    }
}

// A part of the summary: how many files came to the result.
std::string ResultCount(FileResult result, std::size_t count) {
    switch (result) {
        case FileResult::kJoined:
            return Counted(TrN("%s joined", "%s joined", count), count);
        case FileResult::kRepaired:
            return Counted(TrN("%s repaired", "%s repaired", count), count);
        case FileResult::kConverted:
            return Counted(TrN("%s converted", "%s converted", count), count);
        case FileResult::kRestored:
            return Counted(TrN("%s restored", "%s restored", count), count);
        case FileResult::kAlreadySilent:
            return Counted(TrN("%s already silent", "%s already silent", count), count);
        case FileResult::kNothingToChange:
            return Counted(TrN("%s with nothing to change", "%s with nothing to change", count),
                           count);
        case FileResult::kKept:
            return Counted(TrN("%s kept", "%s kept", count), count);
        case FileResult::kRefused:
            return Counted(TrN("%s refused", "%s refused", count), count);
        case FileResult::kFailed:
            return Counted(TrN("%s failed", "%s failed", count), count);
        case FileResult::kUnsearched:
            return Counted(TrN("%s folder not searched", "%s folders not searched", count), count);
    }
    return {};
}

}  // namespace

std::vector<std::string> TableHeaders() {
    return {Tr("File name"), Tr("Sampling rate"), Tr("Zero fill"), Tr("ID3 tag"),
            Tr("File path"), Tr("Padding"),       Tr("Problems")};
}

std::string_view VerdictCell(const std::optional<bool>& verdict) {
    if (!verdict) {
        return {};
    }
    // Translators: whether the file's audio ends in zero fill, or an ID3 tag follows it.
    return *verdict ? Tr("yes") : Tr("no");
}

std::string ProblemsCell(const dsf::Inspection& inspection) {
    std::string cell = ProblemLabels(inspection.problems);
    if (inspection.padding == dsf::PaddingState::kUnknown && inspection.paddingUnknownBecause) {
        cell += (cell.empty() ? "" : "; ") + std::string(TextOf(*inspection.paddingUnknownBecause));
    }
    return cell.empty() ? "-" : cell;
}

std::string ChangeLine(const std::string& path, const FileChange& change) {
    const std::string line = path + ": " + WhatHappened(change);
    if (change.headerFixes.empty()) {
        return line;
    }
    return Format(Tr("%s; header fields fixed: %s"), {line, ProblemLabels(change.headerFixes)});
}

std::string KeptLine(const std::string& copyPath) {
    return Format(Tr("%s: exists and was kept"), {copyPath});
}

std::string SummaryLine(const RunTally& tally) {
    std::vector<std::string> parts;
    for (std::size_t result = 0; result < kFileResultCount; ++result) {
        if (tally.files[result] > 0) {
            parts.push_back(ResultCount(static_cast<FileResult>(result), tally.files[result]));
        }
        if (result == static_cast<std::size_t>(FileResult::kRestored) &&
            tally.silentBeforeRestore > 0) {
            parts.push_back(Counted(TrN("%s had silent padding before",
                                        "%s had silent padding before", tally.silentBeforeRestore),
                                    tally.silentBeforeRestore));
        }
        if (result == static_cast<std::size_t>(FileResult::kAlreadySilent) &&
            tally.headersFixed > 0) {
            parts.push_back(Counted(TrN("%s header fixed", "%s headers fixed", tally.headersFixed),
                                    tally.headersFixed));
        }
    }
    return parts.empty() ? std::string(Tr("no files")) : JoinedList(parts);
}

}  // namespace hushtail
