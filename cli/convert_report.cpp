#include "convert_report.h"

#include <iostream>
#include <utility>

#include "candidates.h"
#include "exit_codes.h"
#include "fact_texts.h"
#include "fact_words.h"
#include "join_journal.h"
#include "output_streams.h"
#include "platform.h"
#include "report_lines.h"
#include "run_engine.h"
#include "terminal_text.h"
#include "translation.h"

namespace hushtail {
namespace {

namespace fs = std::filesystem;
using engine::FileDoneEvent;
using engine::LeftBecause;

// What standard error says of the file: what went wrong with the reason after it, or the
// reason alone when nothing went wrong (a copy kept unasked).
std::optional<std::string> StandardErrorLine(const FileOutcome& outcome) {
    if (!outcome.message) {
        return outcome.reason ? std::optional(outcome.reason->Text()) : std::nullopt;
    }
    return *outcome.message + (outcome.reason ? ": " + outcome.reason->Text() : "");
}

FileChange FileChangeOf(const FileDoneEvent& event) {
    FileChange change;
    change.verdict = event.verdict;
    if (event.outcome.Converted()) {
        change.changedBytes = event.outcome.changedBytes;
        change.changedInsideSamples = event.outcome.changedInsideSamples;
        change.headerFixes = event.outcome.headerFixes;
        change.paddingWasSilent = event.outcome.paddingWasSilent;
        if (dsf::HasDffExtension(event.path)) {
            change.writtenFromDff = dsf::PathText(event.outcome.output);
        }
    }
    return change;
}

// unasked: whether a question about the file went unasked for want of a terminal.
FileOutcome FileOutcomeOfConversion(const FileDoneEvent& event, bool unasked) {
    const dsf::ConversionOutcome& result = event.outcome;
    FileOutcome outcome;
    outcome.source = dsf::PathText(event.path);
    outcome.converted = result.Converted();
    outcome.change = FileChangeOf(event);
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
    outcome.reason = keptUnasked ? std::optional(KeptUnaskedReason(dsf::PathText(result.output)))
                                 : FailureReason(result);
    outcome.channelsMissedByTail = result.channelsMissedByTail;
    return outcome;
}

FileOutcome FileOutcomeOfRefusal(const dsf::Inspection& inspection, engine::Verdict verdict) {
    FileOutcome outcome;
    outcome.source = dsf::PathText(inspection.path);
    outcome.message = RefusalSentence(inspection);
    outcome.windowMessage = texts::RefusalText(inspection);
    outcome.cause = CauseWord(inspection);
    outcome.reason = RefusalReason(inspection);
    outcome.change.verdict = verdict;
    return outcome;
}

// A track of an album whose join in place was cut short before and could not be finished, or
// that another join is working on: left as it stands.
FileOutcome FileOutcomeOfLeftTrack(const FileDoneEvent& event) {
    FileOutcome outcome;
    outcome.source = dsf::PathText(event.path);
    outcome.change.verdict = engine::Verdict::kFailed;
    outcome.joined = false;
    outcome.cause = WordingOf(event.albumCause.value_or(dsf::JoinCause::kInterruptedJoin)).word;
    outcome.sampleCount = event.sampleCount;
    outcome.message =
        event.left == LeftBecause::kBusy
            ? Format(Tr("%s was not repaired: another join of its folder is under way"),
                     {outcome.source})
            : Format(Tr("%s was not repaired: the join of its folder that was cut "
                        "short before is not finished"),
                     {outcome.source});
    return outcome;
}

// A track of a join that stopped at another one: what is said of the file at fault, but that
// this one was left as it was, or may be part joined.
void MarkLeftByStoppedJoin(FileOutcome& outcome, const FileDoneEvent& event) {
    const std::string faultName = dsf::PathText(event.stoppedAt.filename());
    outcome.message = event.left == LeftBecause::kPartJoined
                          ? Format(Tr("%s may be part joined: the join of its album stopped at %s"),
                                   {outcome.source, faultName})
                          : Format(Tr("%s was left as it was: the join of its album stopped at %s"),
                                   {outcome.source, faultName});
    outcome.windowMessage = event.stoppedBy != nullptr && !event.stoppedBy->Converted()
                                ? std::optional(texts::FailureMessage(*event.stoppedBy).text)
                                : std::nullopt;
}

// Why an album was not joined, in the user's language, naming the file at fault.
std::string CauseText(const engine::AlbumNotJoinedEvent& event) {
    std::string text(TextOf(*event.cause));
    if (!event.causedBy.empty()) {
        text += " (" + dsf::PathText(event.causedBy.filename()) + ")";
    }
    return text;
}

// Why the join stopped, naming the track or the journal at fault.
std::string StoppedJoinText(const engine::AlbumNotJoinedEvent& event) {
    const dsf::ConversionOutcome& failed = *event.stoppedBy;
    const std::optional<Reason> reason = FailureReason(failed);
    const std::string sentence =
        event.stoppedAtJournal
            ? Format(Tr("its journal %s could not be written"), {dsf::PathText(event.stoppedAt)})
            : FailureSentence(failed);
    return reason ? sentence + ": " + reason->Text() : sentence;
}

// The error that kept an album from being planned or held: copies name the folder when the
// error is the folder's own.
std::string ErrorNotJoinedText(const engine::AlbumNotJoinedEvent& event, bool inPlace) {
    if (event.causedBy.empty()) {
        return inPlace ? ErrorText(event.error)
                       : dsf::PathText(event.folder) + ": " + ErrorText(event.error);
    }
    return dsf::PathText(event.causedBy) + ": " + ErrorText(event.error);
}

}  // namespace

ConvertReport::ConvertReport(const ConvertOptions& options, const engine::RunRequest& request,
                             ProgressLine& progress, TerminalPrompts* prompts,
                             std::stop_source stop)
    : options_(options),
      progress_(progress),
      prompts_(prompts),
      stop_(std::move(stop)),
      report_(options.json
                  ? JsonReport(progress, {ModeWord(engine::ModeOf(request), request.restore),
                                          request.inPlace})
                  : TextReport(progress)) {}

void ConvertReport::StopOnceOutputFails() {
    if (OutputFailed()) {
        stop_.request_stop();
    }
}

void ConvertReport::Refused(const engine::RefusalEvent& event) {
    progress_.Clear();
    ReportRefusal(*event.inspection);
    StopOnceOutputFails();
}

void ConvertReport::Step(const engine::StepEvent& event) {
    // A run that joins albums counts them, not the files of one it did not join.
    if (event.album || !options_.gapless) {
        progress_.Show(event.number, event.total, event.subject);
    }
}

void ConvertReport::AlbumBegins(const engine::AlbumEvent&) {
    inAlbum_ = true;
    albumUnasked_ = false;
    notJoinedBecause_.reset();
}

// A join cut short before this run: told when this run finished or undid it, or could not.
void ConvertReport::InterruptedJoinFound(const fs::path& folder,
                                         const dsf::InterruptedJoin& interrupted) {
    std::string line;
    if (interrupted.problem) {
        line = Format(Tr("%s: an interrupted join could not be finished: %s"),
                      {dsf::PathText(folder), InterruptedJoinText(interrupted)});
    } else if (interrupted.finished > 0) {
        line = Format(
            TrN("%s: finished the join cut short before, %s track replaced",
                "%s: finished the join cut short before, %s tracks replaced", interrupted.finished),
            {dsf::PathText(folder), std::to_string(interrupted.finished)});
    } else if (!interrupted.causedBy.empty()) {
        line = Format(Tr("%s: undid the join cut short before, since %s changed after it; "
                         "every track is as it was before that join"),
                      {dsf::PathText(folder), dsf::PathText(interrupted.causedBy.filename())});
    } else {
        line = Format(Tr("%s: removed what a join cut short before had written"),
                      {dsf::PathText(folder)});
    }
    progress_.Clear();
    WriteVisibleLine(std::cerr, line);
}

// Why an album is not joined is a note for people in either form, told before its tracks; of
// an album left as its cut-short join left it, the note on that join says it.
void ConvertReport::AlbumNotJoined(const engine::AlbumNotJoinedEvent& event) {
    if (event.interrupted != nullptr) {
        notJoinedBecause_ = InterruptedJoinText(*event.interrupted);
        return;
    }
    notJoinedBecause_ = event.stopped ? StoppedJoinText(event)
                        : event.cause ? CauseText(event)
                                      : ErrorNotJoinedText(event, options_.inPlace);
    progress_.Clear();
    WriteVisibleLine(std::cerr, Format(Tr("%s: not joined: %s"),
                                       {dsf::PathText(event.folder), *notJoinedBecause_}));
    if (event.stopped && event.undoError) {
        WriteVisibleLine(std::cerr,
                         Format(Tr("%s: the join stopped and could not put every track back: %s; "
                                   "the next join in place of the folder ends it"),
                                {dsf::PathText(event.folder), ErrorText(event.undoError)}));
    }
    StopOnceOutputFails();
}

bool ConvertReport::TakeUnasked() {
    const bool unasked = prompts_ != nullptr && prompts_->TakeUnasked();
    if (inAlbum_ && !notJoinedBecause_) {
        albumUnasked_ = albumUnasked_ || unasked;
        return albumUnasked_;
    }
    return unasked;
}

FileOutcome ConvertReport::FileOutcomeOf(const FileDoneEvent& event) {
    if (event.verdict == engine::Verdict::kRefused && !event.outcome.Converted() &&
        event.inspection != nullptr && !event.inspection->IsAccepted()) {
        return FileOutcomeOfRefusal(*event.inspection, event.verdict);
    }
    if (event.verdict == engine::Verdict::kUnsearched && event.inspection != nullptr) {
        return FileOutcomeOfRefusal(*event.inspection, event.verdict);
    }
    if (event.left == LeftBecause::kUnfinishedJoin || event.left == LeftBecause::kBusy) {
        return FileOutcomeOfLeftTrack(event);
    }
    // Asked or not, the flag is taken, so that it cannot pass to the next file.
    const bool unasked = TakeUnasked();
    FileOutcome outcome = FileOutcomeOfConversion(event, unasked);
    if (!event.joined) {
        return outcome;
    }
    outcome.joined = *event.joined;
    if (!outcome.cause && event.albumCause) {
        outcome.cause = WordingOf(*event.albumCause).word;
    }
    outcome.sampleCount = event.sampleCount;
    if (event.left == LeftBecause::kStoppedJoin || event.left == LeftBecause::kPartJoined) {
        MarkLeftByStoppedJoin(outcome, event);
    }
    return outcome;
}

void ConvertReport::FileDone(const FileDoneEvent& event) {
    const FileOutcome outcome = FileOutcomeOf(event);
    const bool refused = event.inspection != nullptr && !event.inspection->IsAccepted();
    if (!refused) {
        if (const std::optional<std::string> line = StandardErrorLine(outcome)) {
            progress_.Clear();
            WriteVisibleLine(std::cerr, *line);
        }
        WarnOfMissedChannels(outcome, event.inspection);
    }
    report_->FileDone(outcome);
    StopOnceOutputFails();
}

// The tail covers the last blocks of the last two channels (with the usual block size): with
// more channels, the padding of the first ones stays as it was, and they can still pop.
void ConvertReport::WarnOfMissedChannels(const FileOutcome& outcome,
                                         const dsf::Inspection* inspection) {
    if (outcome.channelsMissedByTail == 0) {
        return;
    }
    const std::uint32_t channels = inspection != nullptr ? inspection->channels.value_or(0) : 0;
    progress_.Clear();
    WriteVisibleLine(
        std::cerr,
        Format(Tr("%s: the padding of %s of its %s channels lies outside the last 8192 bytes of "
                  "sample data and was left as it is (--padding-only silences the padding of "
                  "every channel)"),
               {outcome.source, std::to_string(outcome.channelsMissedByTail),
                std::to_string(channels)}));
}

void ConvertReport::AlbumDone(const engine::AlbumEvent& event) {
    report_->AlbumDone(
        {dsf::PathText(event.folder), event.tracks, event.written, notJoinedBecause_});
    inAlbum_ = false;
    notJoinedBecause_.reset();
}

void ConvertReport::RunEnded(const engine::RunTally& tally) {
    // Before the report: when standard output is the same terminal, it starts on a clean line.
    progress_.Clear();
    report_->EndOfConversion(tally);
    exitStatus_ = tally.allConverted ? kExitSuccess : kExitIncomplete;
}

}  // namespace hushtail
