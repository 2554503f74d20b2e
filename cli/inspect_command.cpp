#include "inspect_command.h"

#include <iostream>

#include "candidates.h"
#include "cli_app.h"
#include "json_output.h"
#include "text_table.h"

namespace hushtail {
namespace {

// The column headers of the desktop window's file list, in its order.
const TableRow kHeaders = {"ファイル名", "サンプリングレート", "ゼロフィル", "ID3タグ",
                           "ファイルパス"};

nlohmann::json InfoJson(const dsf::DsfFileInfo& info) {
    return {
        {"fileName", info.fileName}, {"sampleRate", info.sampleRate}, {"zeroFill", info.zeroFill},
        {"id3Tag", info.id3Tag},     {"filePath", info.filePath},     {"status", info.status},
    };
}

void PrintJsonReport(const std::vector<dsf::DsfFileInfo>& candidates) {
    nlohmann::json report = nlohmann::json::array();
    for (const dsf::DsfFileInfo& info : candidates) {
        report.push_back(InfoJson(info));
    }
    PrintJson(report);
}

// Like the file list, the table holds the accepted files; refusals went to standard error.
void PrintTable(const std::vector<dsf::DsfFileInfo>& candidates) {
    std::vector<TableRow> rows;
    for (const dsf::DsfFileInfo& info : candidates) {
        if (info.IsAccepted()) {
            rows.push_back(
                {info.fileName, info.sampleRate, info.zeroFill, info.id3Tag, info.filePath});
        }
    }
    std::cout << FormatTable(kHeaders, rows);
}

}  // namespace

int RunInspect(const InspectOptions& options) {
    const std::vector<dsf::DsfFileInfo> candidates = GatherCandidates(options.paths);
    ReportRefusals(candidates);
    if (options.json) {
        PrintJsonReport(candidates);
    } else {
        PrintTable(candidates);
    }
    return AllAccepted(candidates) ? kExitSuccess : kExitIncomplete;
}

}  // namespace hushtail
