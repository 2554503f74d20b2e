#include "inspect_command.h"

#include <iostream>
#include <optional>
#include <string>

#include "candidates.h"
#include "cli_app.h"
#include "json_output.h"
#include "reasons.h"
#include "report_texts.h"
#include "text_table.h"

namespace hushtail {
namespace {

// The column headers of the desktop window's file list, in its order, and then the
// diagnosis, which the window does not show.
const TableRow kHeaders = {"ファイル名",
                           "サンプリングレート",
                           "ゼロフィル",
                           "ID3タグ",
                           "ファイルパス",
                           std::string(kPaddingHeader),
                           std::string(kProblemsHeader)};

// A refused file was not diagnosed, whatever got filled in before it was refused.
nlohmann::json PaddingJson(const dsf::Inspection& inspection) {
    return PaddingWord(inspection.IsAccepted() ? inspection.padding : dsf::PaddingState::kUnknown);
}

nlohmann::json ProblemsJson(const dsf::Inspection& inspection) {
    return inspection.IsAccepted() ? nlohmann::json(ProblemWords(inspection.problems))
                                   : nlohmann::json::array();
}

nlohmann::json InspectionJson(const dsf::Inspection& inspection) {
    const nlohmann::json reason = inspection.rejection
                                      ? nlohmann::json(RejectReasonWord(*inspection.rejection))
                                      : nlohmann::json(nullptr);
    return {
        {"path", dsf::PathText(inspection.path)},
        {"name", dsf::SplitFileName(inspection.path).base},
        {"accepted", inspection.IsAccepted()},
        {"reason", reason},
        {"sampleRate", OrNull(inspection.sampleRate)},
        {"zeroFill", OrNull(inspection.zeroFill)},
        {"id3Tag", OrNull(inspection.id3Tag)},
        {"channels", OrNull(inspection.channels)},
        {"sampleCount", OrNull(inspection.sampleCount)},
        {"paddingBytes", OrNull(inspection.paddingBytes)},
        {"padding", PaddingJson(inspection)},
        {"problems", ProblemsJson(inspection)},
    };
}

void PrintJsonReport(const std::vector<dsf::Inspection>& candidates) {
    nlohmann::json report = nlohmann::json::array();
    for (const dsf::Inspection& inspection : candidates) {
        report.push_back(InspectionJson(inspection));
    }
    PrintJson(report);
}

// Like the file list, the table holds the accepted files; refusals went to standard error.
void PrintTable(const std::vector<dsf::Inspection>& candidates) {
    std::vector<TableRow> rows;
    for (const dsf::Inspection& inspection : candidates) {
        if (inspection.IsAccepted()) {
            const dsf::DsfFileInfo info = dsf::ListTextsOf(inspection);
            rows.push_back({info.fileName, info.sampleRate, info.zeroFill, info.id3Tag,
                            info.filePath, std::string(PaddingCell(inspection.padding)),
                            ProblemsCell(inspection)});
        }
    }
    std::cout << FormatTable(kHeaders, rows);
}

}  // namespace

int RunInspect(const InspectOptions& options) {
    const std::vector<dsf::Inspection> candidates = GatherCandidates(options.paths, true);
    ReportRefusals(candidates);
    if (options.json) {
        PrintJsonReport(candidates);
    } else {
        PrintTable(candidates);
    }
    return AllAccepted(candidates) ? kExitSuccess : kExitIncomplete;
}

}  // namespace hushtail
