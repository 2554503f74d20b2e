#include "convert_command.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <system_error>

#include "candidates.h"
#include "convert_report.h"
#include "dsf_inspect.h"
#include "progress_line.h"
#include "run_engine.h"

namespace hushtail {
namespace {

namespace fs = std::filesystem;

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

// The options as the run engine takes them: the arguments searched by the intake's rules.
engine::RunRequest RunRequestOf(const ConvertOptions& options) {
    engine::RunRequest request;
    request.items = RunItemsOf(options.paths);
    request.search = true;
    request.keepTree = true;
    request.inPlace = options.inPlace;
    request.outputFolder = OutputFolderFrom(options.outputDir);
    request.mode = options.mode;
    request.gapless = options.gapless;
    request.restore = options.restore;
    request.fixHeader = options.fixHeader;
    request.keepModificationTime = options.keepModificationTime;
    return request;
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
    engine::RunRequest request = RunRequestOf(options);
    ProgressLine progress;
    // Copies may ask at the terminal whether to replace one.
    std::optional<TerminalPrompts> prompts;
    if (!options.inPlace) {
        prompts.emplace(options.overwrite, progress);
        request.replaceExisting = prompts->Question();
    }
    std::stop_source stop;
    request.stop = stop.get_token();
    ConvertReport report(options, request, progress, prompts ? &*prompts : nullptr, stop);
    engine::RunConversion(request, report);
    return report.ExitStatus();
}

}  // namespace hushtail
