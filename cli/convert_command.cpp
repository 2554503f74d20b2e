#include "convert_command.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "candidates.h"
#include "cli_app.h"
#include "json_output.h"
#include "progress_line.h"

namespace hushtail {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string source;
    std::string output;  // empty unless converted
    bool converted = false;
    std::string message;  // what the user was told about this file, if anything
};

// A relative --output-dir is taken from the current folder now, so that every reported
// output path is a full one, as with the default folder.
fs::path OutputFolderFrom(const std::string& outputDir) {
    if (outputDir.empty()) {
        return {};
    }
    const fs::path given = dsf::PathFromText(outputDir);
    std::error_code error;
    const fs::path absolute = fs::absolute(given, error);
    return error ? given : absolute;
}

Outcome Convert(const dsf::DsfFileInfo& info, const fs::path& outputFolder,
                TerminalPrompts& prompts) {
    const fs::path source = dsf::PathFromText(info.filePath);
    Outcome outcome{info.filePath, {}, false, {}};
    outcome.converted = dsf::SilenceTail(source, outputFolder, prompts);
    if (outcome.converted) {
        outcome.output = dsf::PathText(dsf::OutputPathFor(source, outputFolder));
    }
    outcome.message = prompts.TakeMessages();
    return outcome;
}

Outcome Refused(const dsf::DsfFileInfo& info) {
    return {info.filePath, {}, false, dsf::NotDsfMessage(info.filePath)};
}

std::size_t CountAccepted(const std::vector<dsf::DsfFileInfo>& candidates) {
    std::size_t count = 0;
    for (const dsf::DsfFileInfo& info : candidates) {
        count += info.IsAccepted() ? 1 : 0;
    }
    return count;
}

void PrintJsonReport(const std::vector<Outcome>& outcomes) {
    nlohmann::json report = nlohmann::json::array();
    for (const Outcome& outcome : outcomes) {
        report.push_back({{"source", outcome.source},
                          {"output", outcome.output},
                          {"converted", outcome.converted},
                          {"message", outcome.message}});
    }
    PrintJson(report);
}

bool AllConverted(const std::vector<Outcome>& outcomes) {
    return std::all_of(outcomes.begin(), outcomes.end(),
                       [](const Outcome& outcome) { return outcome.converted; });
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
    const std::vector<dsf::DsfFileInfo> candidates = GatherCandidates(options.paths);
    ReportRefusals(candidates);
    const fs::path outputFolder = OutputFolderFrom(options.outputDir);
    const std::size_t total = CountAccepted(candidates);

    ProgressLine progress;
    TerminalPrompts prompts(options.overwrite, progress);
    std::vector<Outcome> outcomes;
    std::size_t number = 0;
    for (const dsf::DsfFileInfo& info : candidates) {
        if (!info.IsAccepted()) {
            outcomes.push_back(Refused(info));
            continue;
        }
        progress.Show(++number, total, info.filePath);
        outcomes.push_back(Convert(info, outputFolder, prompts));
        if (outcomes.back().converted && !options.json) {
            progress.Clear();
            std::cout << outcomes.back().output << '\n' << std::flush;
        }
    }
    // Before the report: when standard output is the same terminal, it starts on a clean line.
    progress.Clear();
    if (options.json) {
        PrintJsonReport(outcomes);
    }
    return AllConverted(outcomes) ? kExitSuccess : kExitIncomplete;
}

}  // namespace hushtail
