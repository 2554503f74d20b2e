#include "inspect_command.h"

#include <iostream>
#include <optional>
#include <stop_token>
#include <string>

#include "candidates.h"
#include "cli_app.h"
#include "json_output.h"
#include "output_streams.h"
#include "reasons.h"
#include "report_texts.h"
#include "text_table.h"

namespace hushtail {
namespace {

// A refused file was not diagnosed, whatever got filled in before it was refused.
std::string_view PaddingJson(const dsf::Inspection& inspection) {
    return PaddingWord(inspection.IsAccepted() ? inspection.padding : dsf::PaddingState::kUnknown);
}

std::vector<std::string> ProblemsJson(const dsf::Inspection& inspection) {
    return inspection.IsAccepted() ? ProblemWords(inspection.problems) : std::vector<std::string>();
}

// The members in the order of every JSON object the tool prints: by key.
void WriteInspectionJson(JsonArrayWriter& writer, const dsf::Inspection& inspection) {
    const std::string reason = inspection.rejection
                                   ? JsonString(RejectReasonWord(*inspection.rejection))
                                   : std::string(kJsonNull);
    writer.BeginObject();
    writer.Member("accepted", JsonBoolean(inspection.IsAccepted()));
    writer.Member("channels", JsonOrNull(inspection.channels));
    writer.Member("id3Tag", JsonOrNull(inspection.id3Tag));
    writer.Member("name", JsonString(dsf::SplitFileName(inspection.path).base));
    writer.Member("padding", JsonString(PaddingJson(inspection)));
    writer.Member("paddingBytes", JsonOrNull(inspection.paddingBytes));
    writer.Member("path", JsonString(dsf::PathText(inspection.path)));
    writer.Member("problems", ProblemsJson(inspection));
    writer.Member("reason", reason);
    writer.Member("sampleCount", JsonOrNull(inspection.sampleCount));
    writer.Member("sampleRate", JsonOrNull(inspection.sampleRate));
    writer.Member("zeroFill", JsonOrNull(inspection.zeroFill));
    writer.EndObject();
}

// Like the file list, the table holds the accepted files, with the window's five columns
// and then the diagnosis; refusals go to standard error.
TableRow TableRowOf(const dsf::Inspection& inspection) {
    const std::optional<std::uint32_t>& rate = inspection.sampleRate;
    return {dsf::SplitFileName(inspection.path).base,
            rate ? std::to_string(*rate) : std::string(),
            std::string(VerdictCell(inspection.zeroFill)),
            std::string(VerdictCell(inspection.id3Tag)),
            dsf::PathText(inspection.path),
            std::string(PaddingCell(inspection.padding)),
            ProblemsCell(inspection)};
}

}  // namespace

int RunInspect(const InspectOptions& options) {
    bool allAccepted = true;
    // JSON goes out object by object as the files are inspected; the table waits for the
    // widths of all its rows.
    JsonArrayWriter json(std::cout);
    TextTable table(TableHeaders());
    // Once an output fails, the rest of the report could not be read: nothing more is
    // inspected.
    std::stop_source stop;
    ForEachCandidate(
        options.paths, true,
        [&](const dsf::Inspection& inspection) {
            if (!inspection.IsAccepted()) {
                allAccepted = false;
                ReportRefusal(inspection);
            }
            if (options.json) {
                WriteInspectionJson(json, inspection);
            } else if (inspection.IsAccepted()) {
                table.Add(TableRowOf(inspection));
            }
            if (OutputFailed()) {
                stop.request_stop();
            }
        },
        stop.get_token());
    if (options.json) {
        json.End();
    } else {
        std::cout << table.Text();
    }
    return allAccepted ? kExitSuccess : kExitIncomplete;
}

}  // namespace hushtail
