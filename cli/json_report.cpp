// The report for scripts: its members come in the order of every JSON object the tool
// prints, by key, and its words are the same in every language.
#include <iostream>
#include <string>
#include <vector>

#include "json_output.h"
#include "output_streams.h"
#include "reasons.h"
#include "report.h"
#include "terminal_text.h"
#include "wordings.h"

namespace hushtail {
namespace {

// A refused file was not diagnosed, whatever got filled in before it was refused.
std::string_view PaddingWord(const dsf::Inspection& inspection) {
    return WordingOf(inspection.IsAccepted() ? inspection.padding : dsf::PaddingState::kUnknown)
        .word;
}

std::vector<std::string> ProblemsOf(const dsf::Inspection& inspection) {
    return inspection.IsAccepted() ? ProblemWords(inspection.problems) : std::vector<std::string>();
}

void WriteInspection(JsonArrayWriter& writer, const dsf::Inspection& inspection) {
    writer.BeginObject();
    writer.Member("accepted", JsonBoolean(inspection.IsAccepted()));
    writer.Member("cause", JsonOrNull(CauseWord(inspection)));
    writer.Member("channels", JsonOrNull(inspection.channels));
    writer.Member("id3Tag", JsonOrNull(inspection.id3Tag));
    writer.Member("name", JsonString(dsf::SplitFileName(inspection.path).base));
    writer.Member("padding", JsonString(PaddingWord(inspection)));
    writer.Member("paddingBytes", JsonOrNull(inspection.paddingBytes));
    writer.PathMember("path", dsf::PathText(inspection.path));
    writer.Member("problems", ProblemsOf(inspection));
    writer.Member("reason", inspection.rejection ? JsonString(WordingOf(*inspection.rejection).word)
                                                 : std::string(kJsonNull));
    writer.Member("sampleCount", JsonOrNull(inspection.sampleCount));
    writer.Member("sampleRate", JsonOrNull(inspection.sampleRate));
    writer.Member("zeroFill", JsonOrNull(inspection.zeroFill));
    writer.EndObject();
}

// A count of a converted file; null for the others, which changed nothing.
std::string CountOf(const FileOutcome& outcome, std::uint64_t count) {
    return outcome.converted ? JsonNumber(count) : std::string(kJsonNull);
}

void WriteOutcome(JsonArrayWriter& writer, const FileOutcome& outcome, const RunForm& run) {
    writer.BeginObject();
    writer.Member("cause", JsonOrNull(outcome.cause));
    writer.Member("changedBytes", CountOf(outcome, outcome.change.changedBytes));
    writer.Member("changedInsideSamples", CountOf(outcome, outcome.change.changedInsideSamples));
    writer.Member("converted", JsonBoolean(outcome.converted));
    writer.Member("headerFixes", ProblemWords(outcome.change.headerFixes));
    writer.Member("inPlace", JsonBoolean(run.inPlace));
    if (outcome.joined) {
        writer.Member("joined", JsonBoolean(*outcome.joined));
    }
    // The window's words, as every JSON report has given them.
    writer.Member("message", JsonOrNull(outcome.windowMessage));
    writer.Member("mode", JsonString(run.mode));
    if (outcome.output) {
        writer.PathMember("output", *outcome.output);
    } else {
        writer.Member("output", kJsonNull);
    }
    // A restore's own fact: a boolean for each file it restored, null in any other run.
    writer.Member("paddingWasSilent",
                  JsonOrNull(run.mode == "restore" && outcome.converted
                                 ? std::optional(outcome.change.paddingWasSilent)
                                 : std::nullopt));
    writer.Member("reason", JsonOrNull(outcome.jsonReason));
    if (outcome.joined) {
        writer.Member("sampleCount", JsonOrNull(outcome.sampleCount));
    }
    writer.PathMember("source", outcome.source);
    writer.EndObject();
}

class JsonForm : public Report {
  public:
    JsonForm(ProgressLine& progress, RunForm run) : progress_(progress), run_(run) {}

    // Object by object as the files are inspected: a report on a large library begins at
    // once and is never held whole.
    void Inspected(const dsf::Inspection& inspection) override {
        WriteInspection(writer_, inspection);
    }
    void EndOfInspection() override { writer_.End(); }

    // Each file's object goes out as soon as it is done, in a write of its own, so that a
    // standard output that fails is seen at once, and the run takes no new file, as in the
    // text form. From the object that could not be written on, every file changed is named on
    // standard error, as the text form names it: the JSON no longer can. A run writes to
    // each file it takes up; one more write for its object costs little.
    void Converted(const FileOutcome& outcome) override {
        progress_.Clear();
        WriteOutcome(writer_, outcome, run_);
        std::cout << std::flush;
        if (outcome.converted && OutputFailed()) {
            WriteVisibleLine(std::cerr, ChangeLine(outcome.source, outcome.change));
        }
    }
    // Each track's object says whether it was joined and why not.
    void AlbumDone(const AlbumOutcome& /*album*/) override {}
    void EndOfConversion(const RunTally& /*tally*/) override { writer_.End(); }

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
