#include "convert_command.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "album_join.h"
#include "album_join_in_place.h"
#include "candidates.h"
#include "cli_app.h"
#include "in_place_repair.h"
#include "join_journal.h"
#include "output_streams.h"
#include "platform.h"
#include "progress_line.h"
#include "reasons.h"
#include "report.h"
#include "report_texts.h"
#include "terminal_text.h"
#include "translation.h"
#include "window_texts.h"
#include "wordings.h"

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

std::optional<std::string> UnlessEmpty(std::string text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

// The reason for people and, for a JSON report, in English too.
template <typename MakeReason>
void SetReason(FileOutcome& outcome, bool json, const MakeReason& makeReason) {
    outcome.reason = makeReason();
    if (json) {
        const EnglishTexts english;
        outcome.jsonReason = makeReason();
    }
}

// What standard error says of the file: what went wrong with the reason after it, or the
// reason alone when nothing went wrong (a copy kept unasked).
std::optional<std::string> ReportLine(const FileOutcome& outcome) {
    if (!outcome.message) {
        return outcome.reason;
    }
    return *outcome.message + (outcome.reason ? ": " + *outcome.reason : "");
}

void ReportUnconverted(const FileOutcome& outcome, ProgressLine& progress) {
    if (const std::optional<std::string> line = ReportLine(outcome)) {
        progress.Clear();
        WriteVisibleLine(std::cerr, *line);
    }
}

// The tail covers the last blocks of the last two channels (with the usual block size):
// with more channels, the padding of the first ones stays as it was, and they can still pop.
void WarnOfMissedChannels(const FileOutcome& outcome, const dsf::Inspection& inspection,
                          ProgressLine& progress) {
    if (outcome.channelsMissedByTail == 0) {
        return;
    }
    progress.Clear();
    WriteVisibleLine(
        std::cerr,
        Format(Tr("%s: the padding of %s of its %s channels lies outside the last 8192 bytes of "
                  "sample data and was left as it is (--padding-only silences the padding of "
                  "every channel)"),
               {outcome.source, std::to_string(outcome.channelsMissedByTail),
                std::to_string(inspection.channels.value_or(0))}));
}

// One accepted file's copy written.
dsf::ConversionOutcome ConvertFile(const dsf::Inspection& inspection, const ConvertOptions& options,
                                   const fs::path& outputFolder, TerminalPrompts& prompts,
                                   dsf::RunOutputs& produced) {
    dsf::CopyRequest request;
    request.outputFolder = outputFolder;
    request.mode = options.mode;
    request.replaceExisting = prompts.Question();
    request.runOutputs = &produced;
    request.fixHeader = options.fixHeader;
    return dsf::WriteSilencedCopy(inspection.path, request);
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
        return result.changedBytes == 0 ? FileResult::kNothingToChange : FileResult::kRestored;
    }
    // Nothing changed in the tail says nothing of the padding before it, which may be the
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
        change.paddingWasSilent = result.paddingWasSilent;
    }
    return change;
}

// unasked: whether a question about the file went unasked for want of a terminal.
FileOutcome OutcomeOf(const dsf::Inspection& inspection, const dsf::ConversionOutcome& result,
                      const ConvertOptions& options, bool unasked) {
    FileOutcome outcome;
    outcome.source = dsf::PathText(inspection.path);
    outcome.converted = result.Converted();
    outcome.change = ChangeOf(result, options);
    if (outcome.converted) {
        outcome.output = dsf::PathText(result.output);
    }
    if (result.status == dsf::ConversionStatus::kDeclined) {
        outcome.keptCopy = dsf::PathText(result.output);
    }
    if (result.status == dsf::ConversionStatus::kFailed) {
        outcome.message = FailureSentence(result);
        outcome.windowMessage = texts::FailureMessage(result).text;
        outcome.cause = CauseWord(result);
    }
    const bool keptUnasked = unasked && result.status == dsf::ConversionStatus::kDeclined;
    SetReason(outcome, options.json, [&]() {
        return keptUnasked ? std::optional(KeptUnaskedText(dsf::PathText(result.output)))
                           : UnlessEmpty(FailureText(result));
    });
    outcome.channelsMissedByTail = result.channelsMissedByTail;
    return outcome;
}

FileOutcome Convert(const dsf::Inspection& inspection, const ConvertOptions& options,
                    const fs::path& outputFolder, TerminalPrompts& prompts,
                    dsf::RunOutputs& produced) {
    const dsf::ConversionOutcome result =
        ConvertFile(inspection, options, outputFolder, prompts, produced);
    // Asked or not, the flag is taken, so that it cannot pass to the next file.
    const bool unasked = prompts.TakeUnasked();
    return OutcomeOf(inspection, result, options, unasked);
}

dsf::RepairOptions RepairOptionsOf(const ConvertOptions& options) {
    dsf::RepairOptions repair;
    repair.keepModificationTime = options.keepModificationTime;
    repair.restore = options.restore;
    repair.fixHeader = options.fixHeader;
    return repair;
}

// The repairs of a run in place, made while the files are inspected, each through the one
// open its inspection made, and kept until the report takes them in order.
class Repairs {
  public:
    explicit Repairs(const ConvertOptions& options) : options_(options) {}

    // Inspects the file and, when it is accepted, repairs it. A file that cannot be opened
    // for writing is inspected as the intake would, and the repair then tells why it cannot
    // write. Only a file the intake would not refuse by its name alone is opened for writing.
    dsf::Inspection InspectAndRepair(fs::path path) {
        dsf::RegularFile file;
        std::error_code openError;
        if (dsf::HasDsfExtension(path)) {
            openError = file.Open(path, dsf::RegularFile::Access::kReadWrite);
        }
        if (file.IsOpen()) {
            dsf::FileStream in(file);
            dsf::Inspection inspection = dsf::InspectHeaderOf(std::move(path), in);
            if (inspection.IsAccepted()) {
                Keep(inspection, [&] {
                    return dsf::RepairInPlace(inspection.path, file, in, RepairOptionsOf(options_));
                });
            }
            return inspection;
        }
        dsf::Inspection inspection = dsf::InspectDsf(std::move(path), {}, false);
        if (inspection.IsAccepted()) {
            dsf::RepairOptions repair = RepairOptionsOf(options_);
            if (openError == std::errc::device_or_resource_busy) {
                // Another repair held it for as long as the open waited: one more wait would
                // only double the time the run stands still.
                repair.lockWait = {};
            }
            Keep(inspection, [&] { return dsf::RepairInPlace(inspection.path, repair); });
        }
        return inspection;
    }

    // The outcome of an accepted file's repair, taken once.
    FileOutcome Take(const dsf::Inspection& inspection) {
        Share& share = ShareOf(inspection.path);
        const std::lock_guard lock(share.mutex);
        const auto kept = share.outcomes.find(inspection.path.native());
        FileOutcome outcome = std::move(kept->second);
        share.outcomes.erase(kept);
        return outcome;
    }

  private:
    // Some of the outcomes, by path (a run names each file once), behind a lock of their own:
    // the repairs run on many threads, a few microseconds each, and with one lock for all
    // they would wait for one another at it, and wake one another, for every file.
    struct Share {
        std::mutex mutex;
        std::unordered_map<fs::path::string_type, FileOutcome> outcomes;
    };
    static constexpr std::size_t kShares = 64;

    Share& ShareOf(const fs::path& path) {
        return shares_[std::hash<fs::path::string_type>{}(path.native()) % kShares];
    }

    template <typename Repair>
    void Keep(const dsf::Inspection& inspection, const Repair& repair) {
        FileOutcome outcome = OutcomeOf(inspection, repair(), options_, false);
        Share& share = ShareOf(inspection.path);
        const std::lock_guard lock(share.mutex);
        share.outcomes.emplace(inspection.path.native(), std::move(outcome));
    }

    const ConvertOptions& options_;
    std::array<Share, kShares> shares_;
};

FileOutcome RefusedOutcome(const dsf::Inspection& inspection, bool json) {
    FileOutcome outcome;
    outcome.source = dsf::PathText(inspection.path);
    outcome.message = RefusalSentence(inspection);
    outcome.windowMessage = texts::RefusalText(inspection);
    outcome.cause = CauseWord(inspection);
    SetReason(outcome, json, [&]() { return std::optional(RejectionText(inspection)); });
    outcome.change.result = inspection.rejection == dsf::RejectReason::kFolderUnsearched
                                ? FileResult::kUnsearched
                                : FileResult::kRefused;
    return outcome;
}

std::size_t CountAccepted(const std::vector<dsf::Inspection>& candidates) {
    return static_cast<std::size_t>(
        std::count_if(candidates.begin(), candidates.end(),
                      [](const dsf::Inspection& inspection) { return inspection.IsAccepted(); }));
}

// What became of each file, as the report tells it: what went wrong as it happened, on
// standard error in either form; the rest in the report's form, with a summary at the end.
class RunReport {
  public:
    RunReport(const ConvertOptions& options, ProgressLine& progress)
        : options_(options),
          progress_(progress),
          report_(options.json ? JsonReport(progress, {ModeWord(options.mode, options.restore),
                                                       options.inPlace})
                               : TextReport(progress)) {}

    // told: the refusal has been told already.
    void Refused(const dsf::Inspection& inspection, bool told) {
        if (!told) {
            progress_.Clear();
            ReportRefusal(inspection);
        }
        Count(RefusedOutcome(inspection, options_.json));
    }
    void Add(const dsf::Inspection& inspection, const FileOutcome& outcome) {
        ReportUnconverted(outcome, progress_);
        WarnOfMissedChannels(outcome, inspection, progress_);
        Count(outcome);
    }
    // Why an album is not joined is a note for people in either form, told before its tracks.
    void AlbumNotJoined(const AlbumOutcome& album) {
        progress_.Clear();
        WriteVisibleLine(std::cerr,
                         Format(Tr("%s: not joined: %s"), {album.folder, *album.notJoinedBecause}));
    }
    void AlbumDone(const AlbumOutcome& album) { report_->AlbumDone(album); }
    // A note for people in either form.
    void Note(const std::string& line) {
        progress_.Clear();
        WriteVisibleLine(std::cerr, line);
    }
    int End() {
        // Before the report: when standard output is the same terminal, it starts on a clean
        // line.
        progress_.Clear();
        report_->EndOfConversion(tally_);
        return allConverted_ ? kExitSuccess : kExitIncomplete;
    }

  private:
    void Count(const FileOutcome& outcome) {
        tally_.Add(outcome.change.result);
        tally_.headersFixed += outcome.change.headerFixes.empty() ? 0 : 1;
        tally_.silentBeforeRestore += outcome.change.paddingWasSilent ? 1 : 0;
        allConverted_ = allConverted_ && outcome.converted;
        report_->Converted(outcome);
    }

    const ConvertOptions& options_;
    ProgressLine& progress_;
    const std::unique_ptr<Report> report_;
    RunTally tally_;
    bool allConverted_ = true;
};

// Copies are made one at a time, since one may ask at the terminal whether to overwrite.
int RunCopies(const ConvertOptions& options) {
    const std::vector<dsf::Inspection> candidates = GatherCandidates(options.paths, false);
    // Every file is inspected before the first copy, so the refusals are told first.
    ReportRefusals(candidates);
    const fs::path outputFolder = OutputFolderFrom(options.outputDir);
    const std::size_t total = CountAccepted(candidates);
    ProgressLine progress;
    TerminalPrompts prompts(options.overwrite, progress);
    RunReport report(options, progress);
    dsf::RunOutputs produced;
    std::size_t number = 0;
    for (const dsf::Inspection& inspection : candidates) {
        // A report that lost lines would no longer name every copy made.
        if (OutputFailed()) {
            break;
        }
        if (!inspection.IsAccepted()) {
            report.Refused(inspection, true);
            continue;
        }
        progress.Show(++number, total, inspection.path);
        report.Add(inspection, Convert(inspection, options, outputFolder, prompts, produced));
    }
    return report.End();
}

// What a run that joins albums needs of each copy, beside the options.
struct CopyRun {
    const ConvertOptions& options;
    fs::path outputFolder;
    TerminalPrompts& prompts;
    dsf::RunOutputs& produced;
    RunReport& report;
};

// Why an album was not joined, in the user's language, naming the file at fault.
std::string NotJoinedText(const dsf::AlbumPlan& plan) {
    std::string text(TextOf(*plan.notJoined));
    if (!plan.causedBy.empty()) {
        text += " (" + dsf::PathText(plan.causedBy.filename()) + ")";
    }
    return text;
}

// A track of a joined album: said to be joined, with its count, when it was written; moved:
// whether its samples or header changed, rather than its padding alone.
FileOutcome JoinedOutcome(const dsf::Inspection& inspection, const dsf::JoinedTrack& track,
                          const ConvertOptions& options, bool unasked, bool moved) {
    FileOutcome outcome = OutcomeOf(inspection, track.outcome, options, unasked);
    outcome.joined = outcome.converted;
    if (outcome.converted) {
        if (moved) {
            outcome.change.result = FileResult::kJoined;
        }
        outcome.sampleCount = track.sampleCount;
    }
    return outcome;
}

// A track of an album that was not joined, which got the padding-only copy or repair: why,
// where it has no failure of its own to tell.
void MarkUnjoined(FileOutcome& outcome, const dsf::Inspection& inspection,
                  const std::optional<dsf::JoinCause>& cause) {
    outcome.joined = false;
    if (!outcome.cause && cause) {
        outcome.cause = WordingOf(*cause).word;
    }
    if (outcome.converted) {
        outcome.sampleCount = inspection.sampleCount;
    }
}

// The album's tracks joined into copies: each copy is reported as joined, with its count; how
// many were written.
std::size_t ReportJoined(const std::vector<const dsf::Inspection*>& album,
                         const dsf::AlbumPlan& plan, CopyRun& run) {
    dsf::CopyRequest request;
    request.outputFolder = run.outputFolder;
    request.replaceExisting = run.prompts.Question();
    request.runOutputs = &run.produced;
    const std::vector<dsf::JoinedTrack> joined = dsf::WriteJoinedCopies(plan, request);
    // A question that went unasked is the album's: its kept copies say why.
    const bool unasked = run.prompts.TakeUnasked();
    std::size_t written = 0;
    for (std::size_t i = 0; i < album.size() && i < joined.size(); ++i) {
        const FileOutcome outcome = JoinedOutcome(*album[i], joined[i], run.options, unasked, true);
        written += outcome.converted ? 1 : 0;
        run.report.Add(*album[i], outcome);
    }
    return written;
}

// An album that is not joined: each track gets the padding-only copy, and says why it was
// not joined where it has no failure of its own to tell.
void ReportUnjoined(const std::vector<const dsf::Inspection*>& album,
                    const std::optional<dsf::JoinCause>& cause, CopyRun& run) {
    for (const dsf::Inspection* inspection : album) {
        FileOutcome outcome =
            Convert(*inspection, run.options, run.outputFolder, run.prompts, run.produced);
        MarkUnjoined(outcome, *inspection, cause);
        run.report.Add(*inspection, outcome);
    }
}

void ConvertAlbum(const std::vector<const dsf::Inspection*>& album, CopyRun& run) {
    const fs::path folder = album.front()->path.parent_path();
    std::vector<fs::path> paths;
    for (const dsf::Inspection* inspection : album) {
        paths.push_back(inspection->path);
    }
    std::error_code error;
    const dsf::AlbumPlan plan = dsf::PlanAlbum(paths, error);
    AlbumOutcome outcome{dsf::PathText(folder), album.size(), 0, std::nullopt};
    if (plan.Joined()) {
        outcome.written = ReportJoined(album, plan, run);
    } else {
        outcome.notJoinedBecause =
            error ? (plan.causedBy.empty() ? dsf::PathText(folder) : dsf::PathText(plan.causedBy)) +
                        ": " + ErrorText(error)
                  : NotJoinedText(plan);
        run.report.AlbumNotJoined(outcome);
        ReportUnjoined(album, plan.notJoined, run);
    }
    run.report.AlbumDone(outcome);
}

// The accepted files of each folder, in the order the folder's first file came.
std::vector<std::vector<const dsf::Inspection*>> AlbumsOf(
    const std::vector<dsf::Inspection>& candidates) {
    std::vector<const dsf::Inspection*> accepted;
    std::vector<fs::path> paths;
    for (const dsf::Inspection& inspection : candidates) {
        if (inspection.IsAccepted()) {
            accepted.push_back(&inspection);
            paths.push_back(inspection.path);
        }
    }
    std::vector<std::vector<const dsf::Inspection*>> albums;
    for (const std::vector<std::size_t>& album : dsf::AlbumsAmong(paths)) {
        std::vector<const dsf::Inspection*>& tracks = albums.emplace_back();
        for (const std::size_t index : album) {
            tracks.push_back(accepted[index]);
        }
    }
    return albums;
}

// Copies made album by album: each folder's files are joined at their blocks when they may be,
// else copied in the padding-only mode. The refusals are told first, as for any copies.
int RunGaplessCopies(const ConvertOptions& options) {
    const std::vector<dsf::Inspection> candidates = GatherCandidates(options.paths, false);
    ReportRefusals(candidates);
    ProgressLine progress;
    TerminalPrompts prompts(options.overwrite, progress);
    RunReport report(options, progress);
    dsf::RunOutputs produced;
    CopyRun run{options, OutputFolderFrom(options.outputDir), prompts, produced, report};
    for (const dsf::Inspection& inspection : candidates) {
        if (!inspection.IsAccepted()) {
            report.Refused(inspection, true);
        }
    }
    const std::vector<std::vector<const dsf::Inspection*>> albums = AlbumsOf(candidates);
    std::size_t number = 0;
    for (const std::vector<const dsf::Inspection*>& album : albums) {
        if (OutputFailed()) {
            break;
        }
        progress.Show(++number, albums.size(), album.front()->path.parent_path());
        ConvertAlbum(album, run);
    }
    return report.End();
}

// What a run that joins albums in place needs beside the options.
struct RepairRun {
    const ConvertOptions& options;
    RunReport& report;
};

// A join cut short before this run: told when this run finished or undid it, or could not.
void ReportInterrupted(const fs::path& folder, const dsf::InterruptedJoin& interrupted,
                       RunReport& report) {
    if (!interrupted.found) {
        return;
    }
    if (interrupted.problem) {
        report.Note(Format(Tr("%s: an interrupted join could not be finished: %s"),
                           {dsf::PathText(folder), InterruptedJoinText(interrupted)}));
    } else if (interrupted.finished > 0) {
        report.Note(Format(
            TrN("%s: finished the join cut short before, %s track replaced",
                "%s: finished the join cut short before, %s tracks replaced", interrupted.finished),
            {dsf::PathText(folder), std::to_string(interrupted.finished)}));
    } else if (!interrupted.causedBy.empty()) {
        report.Note(
            Format(Tr("%s: undid the join cut short before, since %s changed after it; "
                      "every track is as it was before that join"),
                   {dsf::PathText(folder), dsf::PathText(interrupted.causedBy.filename())}));
    } else {
        report.Note(Format(Tr("%s: removed what a join cut short before had written"),
                           {dsf::PathText(folder)}));
    }
}

// A joined album's tracks as the join left them: the tracks it rewrote say so, the others
// got the padding-only repair; how many of them were done.
std::size_t ReportJoinedInPlace(const std::vector<const dsf::Inspection*>& album,
                                const dsf::InPlaceJoin& join, RepairRun& run) {
    std::size_t written = 0;
    for (std::size_t i = 0; i < album.size() && i < join.tracks.size(); ++i) {
        const bool moved = !dsf::MovesNothing(join.plan, join.plan.tracks[i]);
        const FileOutcome outcome =
            JoinedOutcome(*album[i], join.tracks[i], run.options, false, moved);
        written += outcome.converted ? 1 : 0;
        run.report.Add(*album[i], outcome);
    }
    return written;
}

// An album not joined: each track gets the padding-only repair, and says why it was not
// joined where it has no failure of its own to tell.
void RepairUnjoined(const std::vector<const dsf::Inspection*>& album,
                    const std::optional<dsf::JoinCause>& cause, RepairRun& run) {
    for (const dsf::Inspection* inspection : album) {
        FileOutcome outcome = OutcomeOf(
            *inspection, dsf::RepairInPlace(inspection->path, RepairOptionsOf(run.options)),
            run.options, false);
        MarkUnjoined(outcome, *inspection, cause);
        // Repaired or not, the file keeps its count.
        outcome.sampleCount = inspection->sampleCount;
        run.report.Add(*inspection, outcome);
    }
}

// A join that stopped: the track at fault tells its failure, the others that they were left
// as they were, or, when the join could not put every track back, that it is left for the
// next join of the folder to end.
void ReportStoppedJoin(const std::vector<const dsf::Inspection*>& album,
                       const dsf::InPlaceJoin& join, RepairRun& run) {
    const std::size_t atFault = join.stoppedBy.value_or(0);
    const FileOutcome fault =
        OutcomeOf(*album.at(atFault), join.tracks.at(atFault).outcome, run.options, false);
    const std::string faultName = join.stoppedBy ? dsf::PathText(album.at(atFault)->path.filename())
                                                 : dsf::PathText(dsf::JournalPathIn({}));
    if (join.undoError) {
        run.report.Note(
            Format(Tr("%s: the join stopped and could not put every track back: %s; "
                      "the next join in place of the folder ends it"),
                   {dsf::PathText(album.front()->path.parent_path()), ErrorText(join.undoError)}));
    }
    for (std::size_t i = 0; i < album.size() && i < join.tracks.size(); ++i) {
        FileOutcome outcome = OutcomeOf(*album[i], join.tracks[i].outcome, run.options, false);
        outcome.joined = false;
        outcome.sampleCount = album[i]->sampleCount;
        if (join.stoppedBy != i) {
            // What is said of the file at fault, but that this one was left as it was.
            outcome.message =
                join.undoError
                    ? Format(Tr("%s may be part joined: the join of its album stopped at %s"),
                             {outcome.source, faultName})
                    : Format(Tr("%s was left as it was: the join of its album stopped at %s"),
                             {outcome.source, faultName});
            outcome.windowMessage = fault.windowMessage;
        }
        run.report.Add(*album[i], outcome);
    }
}

// Why the join stopped, naming the track or the journal at fault.
std::string StoppedJoinText(const dsf::InPlaceJoin& join) {
    const dsf::ConversionOutcome& failed = join.tracks.at(join.stoppedBy.value_or(0)).outcome;
    const std::string reason = FailureText(failed);
    const std::string sentence =
        join.stoppedBy ? FailureSentence(failed)
                       : Format(Tr("its journal %s could not be written"),
                                {dsf::PathText(dsf::JournalPathIn(failed.source.parent_path()))});
    return reason.empty() ? sentence : sentence + ": " + reason;
}

// An album whose interrupted join could not be finished is left as it stands: a repair of one
// of its tracks would keep the next run from finishing the join. So is one that another join
// is working on.
void LeaveAlbum(const std::vector<const dsf::Inspection*>& album, dsf::JoinCause cause,
                RepairRun& run) {
    for (const dsf::Inspection* inspection : album) {
        FileOutcome outcome;
        outcome.source = dsf::PathText(inspection->path);
        outcome.change.result = FileResult::kFailed;
        outcome.joined = false;
        outcome.cause = WordingOf(cause).word;
        outcome.sampleCount = inspection->sampleCount;
        outcome.message =
            cause == dsf::JoinCause::kBusy
                ? Format(Tr("%s was not repaired: another join of its folder is under way"),
                         {outcome.source})
                : Format(Tr("%s was not repaired: the join of its folder that was cut "
                            "short before is not finished"),
                         {outcome.source});
        run.report.Add(*inspection, outcome);
    }
}

std::string NotJoinedText(const dsf::InPlaceJoin& join) {
    if (!join.error) {
        return NotJoinedText(join.plan);
    }
    return (join.plan.causedBy.empty() ? std::string() : dsf::PathText(join.plan.causedBy) + ": ") +
           ErrorText(join.error);
}

void RepairAlbum(const std::vector<const dsf::Inspection*>& album, RepairRun& run) {
    const fs::path folder = album.front()->path.parent_path();
    std::vector<fs::path> paths;
    for (const dsf::Inspection* inspection : album) {
        paths.push_back(inspection->path);
    }
    dsf::InPlaceJoinOptions options;
    options.keepModificationTime = run.options.keepModificationTime;
    const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths, options);
    ReportInterrupted(folder, join.interrupted, run.report);
    AlbumOutcome outcome{dsf::PathText(folder), album.size(), 0, std::nullopt};
    if (join.interrupted.problem) {
        outcome.notJoinedBecause = InterruptedJoinText(join.interrupted);
        LeaveAlbum(album, dsf::JoinCause::kInterruptedJoin, run);
    } else if (join.plan.notJoined == dsf::JoinCause::kBusy) {
        outcome.notJoinedBecause = NotJoinedText(join);
        run.report.AlbumNotJoined(outcome);
        LeaveAlbum(album, dsf::JoinCause::kBusy, run);
    } else if (join.plan.Joined() && !join.error && join.stopped) {
        outcome.notJoinedBecause = StoppedJoinText(join);
        run.report.AlbumNotJoined(outcome);
        ReportStoppedJoin(album, join, run);
    } else if (join.plan.Joined() && !join.error) {
        outcome.written = ReportJoinedInPlace(album, join, run);
    } else {
        outcome.notJoinedBecause = NotJoinedText(join);
        run.report.AlbumNotJoined(outcome);
        RepairUnjoined(album, join.plan.notJoined, run);
    }
    run.report.AlbumDone(outcome);
}

// Albums joined in place, one folder at a time: the refusals are told first, then each album
// is joined, or its tracks repaired one by one when it may not be.
int RunGaplessRepairs(const ConvertOptions& options) {
    const std::vector<dsf::Inspection> candidates = GatherCandidates(options.paths, false);
    ReportRefusals(candidates);
    ProgressLine progress;
    RunReport report(options, progress);
    for (const dsf::Inspection& inspection : candidates) {
        if (!inspection.IsAccepted()) {
            report.Refused(inspection, true);
        }
    }
    RepairRun run{options, report};
    const std::vector<std::vector<const dsf::Inspection*>> albums = AlbumsOf(candidates);
    std::size_t number = 0;
    for (const std::vector<const dsf::Inspection*>& album : albums) {
        // Once the log can no longer be written, no album more is changed.
        if (OutputFailed()) {
            break;
        }
        progress.Show(++number, albums.size(), album.front()->path.parent_path());
        RepairAlbum(album, run);
    }
    return report.End();
}

// Repairs in place run as the files are inspected, several at a time while the folders are
// still searched; the report follows the files in order. The progress counts the files as
// they are done, the number found not being known before the search ends, and a refusal is
// told in its turn. Once an output fails, no new file is taken up: the repairs in hand are
// finished and reported, so that a log that can still be written names every file changed.
int RunRepairs(const ConvertOptions& options) {
    Repairs repairs(options);
    ProgressLine progress;
    RunReport report(options, progress);
    std::size_t number = 0;
    std::stop_source finish;
    ForEachRepair(
        options.paths,
        [&repairs](fs::path path, std::stop_token, bool) {
            return repairs.InspectAndRepair(std::move(path));
        },
        [&](const dsf::Inspection& inspection) {
            progress.Show(++number, 0, inspection.path);
            if (!inspection.IsAccepted()) {
                report.Refused(inspection, false);
            } else {
                report.Add(inspection, repairs.Take(inspection));
            }
            if (OutputFailed()) {
                finish.request_stop();
            }
        },
        finish.get_token());
    return report.End();
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
    if (options.inPlace) {
        return options.gapless ? RunGaplessRepairs(options) : RunRepairs(options);
    }
    return options.gapless ? RunGaplessCopies(options) : RunCopies(options);
}

}  // namespace hushtail
