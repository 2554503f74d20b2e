// The report for scripts: its members come in the order of every JSON object the tool
// prints, by key, and its words are the same in every language.
#include <iostream>
#include <string>
#include <vector>

#include "fact_words.h"
#include "json_output.h"
#include "output_streams.h"
#include "report.h"
#include "terminal_text.h"

namespace hushtail {
namespace {

// A refused file was not diagnosed, whatever got filled in before it was refused.
std::string_view PaddingWord(const dsf::Inspection& inspection) {
    return WordingOf(inspection.IsAccepted() ? inspection.padding : dsf::PaddingState::kUnknown)
        .word;
}

std::vector<std::string> ProblemWordsOf(const dsf::Inspection& inspection) {
    return inspection.IsAccepted() ? ProblemWords(inspection.problems) : std::vector<std::string>();
}

JsonObject InspectionObject(const dsf::Inspection& inspection) {
    JsonObject object;
    object["accepted"] = inspection.IsAccepted();
    object["cause"] = JsonOrNull(CauseWord(inspection));
    object["channels"] = JsonOrNull(inspection.channels);
    object["format"] = std::string(inspection.format == dsf::FileFormat::kDff ? "dff" : "dsf");
    object["id3Tag"] = JsonOrNull(inspection.id3Tag);
    object["name"] = dsf::SplitFileName(inspection.path).base;
    object["padding"] = std::string(PaddingWord(inspection));
    object["paddingBytes"] = JsonOrNull(inspection.paddingBytes);
    AddPath(object, "path", dsf::PathText(inspection.path));
    object["problems"] = ProblemWordsOf(inspection);
    object["reason"] = inspection.rejection
                           ? JsonObject(std::string(WordingOf(*inspection.rejection).word))
                           : JsonObject(nullptr);
    object["sampleCount"] = JsonOrNull(inspection.sampleCount);
    object["sampleRate"] = JsonOrNull(inspection.sampleRate);
    object["zeroFill"] = JsonOrNull(inspection.zeroFill);
    return object;
}

// A count of a converted file; null for the others, which changed nothing.
JsonObject CountIfConverted(const FileOutcome& outcome, std::uint64_t count) {
    return outcome.converted ? JsonObject(count) : JsonObject(nullptr);
}

JsonObject OutcomeObject(const FileOutcome& outcome, const RunForm& run) {
    JsonObject object;
    object["cause"] = JsonOrNull(outcome.cause);
    object["changedBytes"] = CountIfConverted(outcome, outcome.change.changedBytes);
    object["changedInsideSamples"] = CountIfConverted(outcome, outcome.change.changedInsideSamples);
    object["converted"] = outcome.converted;
    object["headerFixes"] = ProblemWords(outcome.change.headerFixes);
    object["inPlace"] = run.inPlace;
    if (outcome.joined) {
        object["joined"] = *outcome.joined;
    }
    // The window's words, as every JSON report has given them.
    object["message"] = JsonOrNull(outcome.windowMessage);
    object["mode"] = std::string(run.mode);
    if (outcome.output) {
        AddPath(object, "output", *outcome.output);
    } else {
        object["output"] = nullptr;
    }
    // A restore's own fact: a boolean for each file it restored, null in any other run.
    object["paddingWasSilent"] = JsonOrNull(run.mode == "restore" && outcome.converted
                                                ? std::optional(outcome.change.paddingWasSilent)
                                                : std::nullopt);
    // In English, as every word of the JSON report, for the scripts that compare them.
    object["reason"] =
        outcome.reason ? JsonObject(outcome.reason->EnglishText()) : JsonObject(nullptr);
    if (outcome.joined) {
        object["sampleCount"] = JsonOrNull(outcome.sampleCount);
    }
    AddPath(object, "source", outcome.source);
    return object;
}

class JsonForm : public Report {
  public:
    JsonForm(ProgressLine& progress, RunForm run) : progress_(progress), run_(run) {}

    // Object by object as the files are inspected: a report on a large library begins at
    // once and is never held whole.
    void Inspected(const dsf::Inspection& inspection) override {
        writer_.Write(InspectionObject(inspection));
    }
    void EndOfInspection() override { writer_.End(); }

    // Each file's object goes out as soon as it is done, in a write of its own, so that a
    // standard output that fails is seen at once, and the run takes no new file, as in the
    // text form. From the object that could not be written on, every file changed is named on
    // standard error, as the text form names it: the JSON no longer can. A run writes to
    // each file it takes up; one more write for its object costs little.
    void FileDone(const FileOutcome& outcome) override {
        progress_.Clear();
        writer_.Write(OutcomeObject(outcome, run_));
        std::cout << std::flush;
        if (outcome.converted && OutputFailed()) {
            WriteVisibleLine(std::cerr, ChangeLine(outcome.source, outcome.change));
        }
    }
    // Each track's object says whether it was joined and why not.
    void AlbumDone(const AlbumOutcome& /*album*/) override {}
    void EndOfConversion(const engine::RunTally& /*tally*/) override { writer_.End(); }

  private:
    ProgressLine& progress_;
    const RunForm run_;
    JsonArrayWriter writer_{std::cout};
};

}  // namespace

std::unique_ptr<Report> JsonReport(ProgressLine& progress, RunForm run) {
    return std::make_unique<JsonForm>(progress, run);
}

}  // namespace hushtail
