#include "convert_command.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "candidates.h"
#include "cli_app.h"
#include "in_place_repair.h"
#include "json_output.h"
#include "progress_line.h"
#include "reasons.h"
#include "report_texts.h"
#include "terminal_text.h"

namespace hushtail {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string source;
    std::optional<std::string> output;  // only when converted
    bool converted = false;
    std::optional<std::string> message;   // what the user was told about this file, if anything
    std::optional<std::string> reason;    // why it failed, was refused, or was kept unasked
    std::optional<std::string> keptCopy;  // an existing copy that was kept
    std::uint32_t channelsMissedByWindow = 0;
    // What became of the file; its counts and header fixes tell of a converted file only.
    FileChange change;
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

std::optional<std::string> UnlessEmpty(std::string text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

// What standard error says of the file: the message the silencer showed with the reason
// after it, or the reason alone when nothing was shown (a copy kept unasked).
std::optional<std::string> ReportLine(const Outcome& outcome) {
    if (!outcome.message) {
        return outcome.reason;
    }
    return *outcome.message + (outcome.reason ? ": " + *outcome.reason : "");
}

void ReportUnconverted(const Outcome& outcome, ProgressLine& progress) {
    if (const std::optional<std::string> line = ReportLine(outcome)) {
        progress.Clear();
        WriteVisibleLine(std::cerr, *line);
    }
}

// The window covers the last blocks of the last two channels (with the usual block size):
// with more channels, the padding of the first ones stays as it was, and they can still pop.
void WarnOfMissedChannels(const Outcome& outcome, const dsf::Inspection& inspection,
                          ProgressLine& progress) {
    if (outcome.channelsMissedByWindow == 0) {
        return;
    }
    progress.Clear();
    WriteVisibleLine(std::cerr,
                     outcome.source + ": the padding of " +
                         std::to_string(outcome.channelsMissedByWindow) + " of its " +
                         std::to_string(inspection.channels.value_or(0)) +
                         " channels lies outside the last 8192 bytes of sample data and was left "
                         "as it is (--padding-only silences the padding of every channel)");
}

// One accepted file: its copy written, or the file repaired in place.
dsf::ConversionOutcome ConvertFile(const dsf::Inspection& inspection, const ConvertOptions& options,
                                   const fs::path& outputFolder, TerminalPrompts& prompts,
                                   dsf::RunOutputs& produced) {
    if (options.inPlace) {
        dsf::RepairOptions repair;
        repair.keepModificationTime = options.keepModificationTime;
        repair.restore = options.restore;
        repair.fixHeader = options.fixHeader;
        return dsf::RepairInPlace(inspection.path, prompts, repair);
    }
    return dsf::SilenceTail(inspection.path, outputFolder, prompts, options.mode, &produced,
                            options.fixHeader);
}

FileResult ResultOf(const dsf::ConversionOutcome& result, const ConvertOptions& options) {
    switch (result.status) {
        case dsf::ConversionStatus::kFailed:
            // A layout that does not add up is refused, not a fault of the run.
            return result.cause == dsf::FailureCause::kLayout ? FileResult::kRefused
                                                              : FileResult::kFailed;
        case dsf::ConversionStatus::kDeclined:
            return FileResult::kKept;
        case dsf::ConversionStatus::kConverted:
            break;
    }
    if (options.restore) {
        return FileResult::kRestored;
    }
    // Nothing changed in the window says nothing of the padding before it, which may be the
    // first channels' of a file with more than two.
    if (result.changedBytes == 0 && options.mode == dsf::SilenceMode::kPaddingOnly) {
        return FileResult::kAlreadySilent;
    }
    return options.inPlace ? FileResult::kRepaired : FileResult::kConverted;
}

FileChange ChangeOf(const dsf::ConversionOutcome& result, const ConvertOptions& options) {
    FileChange change;
    change.result = ResultOf(result, options);
    if (result.Converted()) {
        change.changedBytes = result.changedBytes;
        change.changedInsideSamples = result.changedInsideSamples;
        change.headerFixes = result.headerFixes;
    }
    return change;
}

Outcome Convert(const dsf::Inspection& inspection, const ConvertOptions& options,
                const fs::path& outputFolder, TerminalPrompts& prompts, dsf::RunOutputs& produced) {
    const dsf::ConversionOutcome result =
        ConvertFile(inspection, options, outputFolder, prompts, produced);
    Outcome outcome;
    outcome.source = dsf::PathText(inspection.path);
    outcome.converted = result.Converted();
    outcome.change = ChangeOf(result, options);
    if (outcome.converted) {
        outcome.output = dsf::PathText(result.output);
    }
    if (result.status == dsf::ConversionStatus::kDeclined) {
        outcome.keptCopy = dsf::PathText(result.output);
    }
    outcome.message = UnlessEmpty(prompts.TakeMessages());
    outcome.reason = UnlessEmpty(FailureText(result));
    // Asked or not, the flag is taken, so that it cannot pass to the next file.
    if (prompts.TakeUnasked() && result.status == dsf::ConversionStatus::kDeclined) {
        outcome.reason = KeptUnaskedText(dsf::PathText(result.output));
    }
    outcome.channelsMissedByWindow = result.channelsMissedByWindow;
    return outcome;
}

// Repairs in place, one per processor: each touches only its own file and asks nothing, so
// a library is repaired at the pace its files can be read. The outcomes come back in the
// order of the files, for the report.
class ParallelRepairs {
  public:
    ParallelRepairs(std::vector<const dsf::Inspection*> files, const ConvertOptions& options)
        : files_(std::move(files)), options_(options), outcomes_(files_.size()) {
        const unsigned workers = std::max(std::thread::hardware_concurrency(), 1u);
        for (unsigned i = 0; i < workers && i < files_.size(); ++i) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        if (workers_.empty()) {
            Work();
        }
    }
    ParallelRepairs(const ParallelRepairs&) = delete;
    ParallelRepairs& operator=(const ParallelRepairs&) = delete;

    // The outcome of the next file in order, once it is repaired.
    Outcome Next() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return outcomes_[delivered_].has_value(); });
        return std::move(*outcomes_[delivered_++]);
    }

  private:
    void Work() {
        // Nothing is asked in place; the prompts only keep each file's messages.
        ProgressLine unused;
        for (std::size_t index = next_++; index < files_.size(); index = next_++) {
            TerminalPrompts prompts(options_.overwrite, unused);
            dsf::RunOutputs produced;
            Outcome outcome = Convert(*files_[index], options_, {}, prompts, produced);
            {
                const std::lock_guard lock(mutex_);
                outcomes_[index] = std::move(outcome);
            }
            done_.notify_one();
        }
    }

    const std::vector<const dsf::Inspection*> files_;
    const ConvertOptions& options_;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::optional<Outcome>> outcomes_;
    std::size_t delivered_ = 0;
    // Last: joined before the members above go.
    std::vector<std::jthread> workers_;
};

Outcome Refused(const dsf::Inspection& inspection) {
    Outcome outcome;
    outcome.source = dsf::PathText(inspection.path);
    outcome.message = RefusalMessage(inspection);
    outcome.reason = RejectionText(inspection);
    outcome.change.result = FileResult::kRefused;
    return outcome;
}

std::vector<const dsf::Inspection*> AcceptedOf(const std::vector<dsf::Inspection>& candidates) {
    std::vector<const dsf::Inspection*> accepted;
    for (const dsf::Inspection& inspection : candidates) {
        if (inspection.IsAccepted()) {
            accepted.push_back(&inspection);
        }
    }
    return accepted;
}

std::size_t CountAccepted(const std::vector<dsf::Inspection>& candidates) {
    return static_cast<std::size_t>(
        std::count_if(candidates.begin(), candidates.end(),
                      [](const dsf::Inspection& inspection) { return inspection.IsAccepted(); }));
}

// A count of a converted file; null for the others, which changed nothing.
nlohmann::json CountOf(const Outcome& outcome, std::uint64_t count) {
    return outcome.converted ? nlohmann::json(count) : nlohmann::json(nullptr);
}

void PrintJsonReport(const std::vector<Outcome>& outcomes, const ConvertOptions& options) {
    nlohmann::json report = nlohmann::json::array();
    for (const Outcome& outcome : outcomes) {
        report.push_back(
            {{"source", outcome.source},
             {"output", OrNull(outcome.output)},
             {"converted", outcome.converted},
             {"mode", ModeWord(options.mode, options.restore)},
             {"inPlace", options.inPlace},
             {"changedBytes", CountOf(outcome, outcome.change.changedBytes)},
             {"changedInsideSamples", CountOf(outcome, outcome.change.changedInsideSamples)},
             {"headerFixes", ProblemWords(outcome.change.headerFixes)},
             {"message", OrNull(outcome.message)},
             {"reason", OrNull(outcome.reason)}});
    }
    PrintJson(report);
}

// What happened to a file that failed, was refused or was kept unasked was told as it
// happened. A converted file gets a line on standard error, and its output path on standard
// output, which scripts read one path a line.
void ReportForPeople(const Outcome& outcome, ProgressLine& progress) {
    if (outcome.converted) {
        progress.Clear();
        WriteVisibleLine(std::cerr, ChangeLine(outcome.source, outcome.change));
        WriteVisibleLine(std::cout, *outcome.output);
        std::cout << std::flush;
    } else if (outcome.keptCopy && !outcome.reason) {
        progress.Clear();
        WriteVisibleLine(std::cerr, KeptLine(*outcome.keptCopy));
    }
}

RunTally TallyOf(const std::vector<Outcome>& outcomes) {
    RunTally tally;
    for (const Outcome& outcome : outcomes) {
        tally.Add(outcome.change.result);
        tally.headersFixed += outcome.change.headerFixes.empty() ? 0 : 1;
    }
    return tally;
}

bool AllConverted(const std::vector<Outcome>& outcomes) {
    return std::all_of(outcomes.begin(), outcomes.end(),
                       [](const Outcome& outcome) { return outcome.converted; });
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
    const std::vector<dsf::Inspection> candidates = GatherCandidates(options.paths, false);
    ReportRefusals(candidates);
    const fs::path outputFolder = OutputFolderFrom(options.outputDir);
    const std::size_t total = CountAccepted(candidates);

    ProgressLine progress;
    TerminalPrompts prompts(options.overwrite, progress);
    std::vector<Outcome> outcomes;
    dsf::RunOutputs produced;
    std::optional<ParallelRepairs> repairs;
    if (options.inPlace) {
        repairs.emplace(AcceptedOf(candidates), options);
    }
    std::size_t number = 0;
    for (const dsf::Inspection& inspection : candidates) {
        if (!inspection.IsAccepted()) {
            outcomes.push_back(Refused(inspection));
            continue;
        }
        progress.Show(++number, total, dsf::PathText(inspection.path));
        outcomes.push_back(repairs ? repairs->Next()
                                   : Convert(inspection, options, outputFolder, prompts, produced));
        const Outcome& outcome = outcomes.back();
        ReportUnconverted(outcome, progress);
        WarnOfMissedChannels(outcome, inspection, progress);
        if (!options.json) {
            ReportForPeople(outcome, progress);
        }
    }
    // Before the report: when standard output is the same terminal, it starts on a clean line.
    progress.Clear();
    if (options.json) {
        PrintJsonReport(outcomes, options);
    } else {
        WriteVisibleLine(std::cerr, SummaryLine(TallyOf(outcomes)));
    }
    return AllConverted(outcomes) ? kExitSuccess : kExitIncomplete;
}

}  // namespace hushtail
