/*
 * Builds the texts that tell what became of each file and of a whole run; it returns them and
 * prints nothing. ChangeLine describes one converted file through WhatHappened, which hands the
 * byte counts to ChangedText or RestoredText. SummaryLine walks the run's tally and gets its parts
 * from VerdictCount. Counts pass through TrN for the plural form and then through Counted, which
 * puts the number in.
 */
#include "report_lines.h"

#include "translation.h"

namespace hushtail {
namespace {

// The count put into its text, which TrN chose for it.
std::string Counted(const char* pattern, std::uint64_t count) {
    // TrN must have been given the same count, or the number and the plural form disagree, as in
    // "1 bytes changed".
    return Format(pattern, {std::to_string(count)});
}

using engine::Verdict;

// What a repair, a copy or a join changed. One that changed bytes inside the sample count
// says so: those bytes were counted as audio, and a restore leaves them as they are.
std::string ChangedText(const FileChange& change) {
    const std::uint64_t count = change.changedBytes;
    std::string text;
    // WhatHappened sends only joined, repaired and converted files here, so the default stands for
    // kConverted.
    switch (change.verdict) {
        case Verdict::kJoined:
            text =
                Counted(TrN("joined, %s byte changed", "joined, %s bytes changed", count), count);
            break;
        case Verdict::kRepaired:
            text = Counted(TrN("repaired, %s byte changed", "repaired, %s bytes changed", count),
                           count);
            break;
        default:
            text = Counted(TrN("converted, %s byte changed", "converted, %s bytes changed", count),
                           count);
            break;
    }
    // The inside count is a share of changedBytes, not an addition to it: with 4096 changed and 12
    // inside, the text says 4096 bytes changed and then "12 of them inside the sample count".
    if (change.changedInsideSamples == 0) {
        return text;
    }
    return JoinedList({text, Format(Tr("%s of them inside the sample count (a run of 0x00 its "
                                       "writer counted as samples)"),
                                    {std::to_string(change.changedInsideSamples)})});
}

// A restore writes 0x00 over silence too: a file whose padding held no 0x00 before gets its
// click back, and says so.
std::string RestoredText(const FileChange& change) {
    std::string text = Counted(TrN("restored, %s byte set back to 0x00",
                                   "restored, %s bytes set back to 0x00", change.changedBytes),
                               change.changedBytes);
    return change.paddingWasSilent ? JoinedList({text, Tr("its padding was silent before")}) : text;
}

std::string WhatHappened(const FileChange& change) {
    // Tested before the verdict, so a file written from a DFF is told by that alone, without a
    // byte count.
    if (!change.writtenFromDff.empty()) {
        return Format(Tr("written as %s"), {change.writtenFromDff});
    }
    switch (change.verdict) {
        case Verdict::kJoined:
        case Verdict::kRepaired:
        case Verdict::kConverted:
            return ChangedText(change);
        case Verdict::kRestored:
            return RestoredText(change);
        case Verdict::kNothingToChange:
            return Tr("nothing to change");
        // Callers must pass converted files only: a kept, refused or failed one would also end up
        // here and be called already silent.
        default:
            // The only other result of a file that was converted.
            return Tr("already silent");
    }
}

// A part of the summary: how many files came to the verdict.
std::string VerdictCount(Verdict verdict, std::size_t count) {
    // There is no default, so that a compiler's switch warning can point out a verdict added later
    // without a text. Both English forms are often the same, but TrN still gets the count because
    // other languages may need different ones.
    switch (verdict) {
        case Verdict::kJoined:
            return Counted(TrN("%s joined", "%s joined", count), count);
        case Verdict::kRepaired:
            return Counted(TrN("%s repaired", "%s repaired", count), count);
        case Verdict::kConverted:
            return Counted(TrN("%s converted", "%s converted", count), count);
        case Verdict::kRestored:
            return Counted(TrN("%s restored", "%s restored", count), count);
        case Verdict::kAlreadySilent:
            return Counted(TrN("%s already silent", "%s already silent", count), count);
        case Verdict::kNothingToChange:
            return Counted(TrN("%s with nothing to change", "%s with nothing to change", count),
                           count);
        case Verdict::kKept:
            return Counted(TrN("%s kept", "%s kept", count), count);
        case Verdict::kRefused:
            return Counted(TrN("%s refused", "%s refused", count), count);
        case Verdict::kFailed:
            return Counted(TrN("%s failed", "%s failed", count), count);
        // The one part that counts folders rather than files.
        case Verdict::kUnsearched:
            return Counted(TrN("%s folder not searched", "%s folders not searched", count), count);
    }
    return {};
}

}  // namespace

std::vector<std::string> TableHeaders() {
    // A table row has to give its cells in this same order.
    return {Tr("File name"), Tr("Sampling rate"), Tr("Zero fill"), Tr("ID3 tag"),
            Tr("File path"), Tr("Padding"),       Tr("Problems")};
}

// Three states: yes, no, and an empty cell when the answer is not known. The result is a view, so
// it relies on the text from Tr outliving the call.
std::string_view VerdictCell(const std::optional<bool>& verdict) {
    if (!verdict) {
        return {};
    }
    // Translators: whether the file's audio ends in zero fill, or an ID3 tag follows it.
    return *verdict ? Tr("yes") : Tr("no");
}

// Header fixes are added whatever the verdict, so a file can have nothing to change in its padding
// and still list fixed fields.
std::string ChangeLine(const std::string& path, const FileChange& change) {
    const std::string line = path + ": " + WhatHappened(change);
    if (change.headerFixes.empty()) {
        return line;
    }
    return Format(Tr("%s; header fields fixed: %s"), {line, ProblemList(change.headerFixes)});
}

std::string KeptLine(const std::string& copyPath) {
    return Format(Tr("%s: exists and was kept"), {copyPath});
}

Reason KeptUnaskedReason(const std::string& copyPath) {
    // TrNoop leaves the pattern untranslated and the path is kept beside it, so the same Reason
    // can be told in the user's language on standard error and in English in the JSON report.
    return {TrNoop("%s: exists and was kept; there is no terminal to ask whether to replace it "
                   "(--yes replaces, --no keeps)"),
            {copyPath}};
}

std::string SummaryLine(const engine::RunTally& tally) {
    std::vector<std::string> parts;
    // The index is the verdict's own value, so the order of the enum is the order of the summary,
    // and kVerdictCount has to cover each verdict.
    for (std::size_t verdict = 0; verdict < engine::kVerdictCount; ++verdict) {
        if (tally.files[verdict] > 0) {
            parts.push_back(VerdictCount(static_cast<Verdict>(verdict), tally.files[verdict]));
        }
        // Placed here so that it follows the restored count it explains: 3 restored, 1 of which
        // was silent before, gives "3 restored" and then "1 had silent padding before".
        if (verdict == static_cast<std::size_t>(Verdict::kRestored) &&
            tally.silentBeforeRestore > 0) {
            parts.push_back(Counted(TrN("%s had silent padding before",
                                        "%s had silent padding before", tally.silentBeforeRestore),
                                    tally.silentBeforeRestore));
        }
        // Stands outside the test for a count above zero, so fixed headers are told at this place
        // even when no file was already silent.
        if (verdict == static_cast<std::size_t>(Verdict::kAlreadySilent) &&
            tally.headersFixed > 0) {
            parts.push_back(Counted(TrN("%s header fixed", "%s headers fixed", tally.headersFixed),
                                    tally.headersFixed));
        }
    }
    // With no count above zero there is nothing to join, and the summary says so instead of being
    // an empty line.
    return parts.empty() ? std::string(Tr("no files")) : JoinedList(parts);
}

}  // namespace hushtail
