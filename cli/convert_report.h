// What convert tells of a run, from the run engine's events: what went wrong and the notes for
// people on standard error as it happens, each file in the report's form (text or JSON) on
// standard output, the summary at the end. Once an output can no longer be written, it asks
// the run to stop, so that a log that can still be written names every file changed.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "convert_options.h"
#include "progress_line.h"
#include "report.h"
#include "run_events.h"
#include "run_request.h"
#include "terminal_prompts.h"

namespace hushtail {

class ConvertReport : public engine::RunSink {
  public:
    // prompts: the terminal's answers to the replace question, in a run of copies; stop: what
    // the run is stopped through.
    ConvertReport(const ConvertOptions& options, const engine::RunRequest& request,
                  ProgressLine& progress, TerminalPrompts* prompts, std::stop_source stop);

    void Refused(const engine::RefusalEvent& event) override;
    void Step(const engine::StepEvent& event) override;
    void AlbumBegins(const engine::AlbumEvent& event) override;
    void InterruptedJoinFound(const std::filesystem::path& folder,
                              const dsf::InterruptedJoin& interrupted) override;
    void AlbumNotJoined(const engine::AlbumNotJoinedEvent& event) override;
    void FileDone(const engine::FileDoneEvent& event) override;
    void AlbumDone(const engine::AlbumEvent& event) override;
    void RunEnded(const engine::RunTally& tally) override;

    // The exit status, once the run has ended: 0 when every file was converted, else 1.
    int ExitStatus() const { return exitStatus_; }

  private:
    FileOutcome FileOutcomeOf(const engine::FileDoneEvent& event);
    void WarnOfMissedChannels(const FileOutcome& outcome, const dsf::Inspection* inspection);
    // Whether a replace question about the file went unasked for want of a terminal. Of a
    // joined album's copies, written all at once, the question is the album's.
    bool TakeUnasked();
    void StopOnceOutputFails();

    const ConvertOptions& options_;
    ProgressLine& progress_;
    TerminalPrompts* const prompts_;
    std::stop_source stop_;
    const std::unique_ptr<Report> report_;
    // The album in hand: whether it was joined, whether its joined copies went unasked, and
    // why it was not joined, in the user's language.
    bool inAlbum_ = false;
    bool albumUnasked_ = false;
    std::optional<std::string> notJoinedBecause_;
    int exitStatus_ = 1;
};

}  // namespace hushtail
