// What a run reports on standard output, behind one interface with two forms: text for
// people (the inspect table; a line per file changed and the run's summary), and JSON for
// scripts (one array, an object per file). What people are told on standard error as it
// happens (refusals, failures, notes) the commands tell in either form.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dsf_inspect.h"
#include "fact_words.h"
#include "progress_line.h"
#include "report_lines.h"
#include "run_events.h"
#include "tail_silencer.h"

namespace hushtail {

// What became of one file in a convert run, with everything either form tells of it.
struct FileOutcome {
    std::string source;
    std::optional<std::string> output;  // only when converted
    bool converted = false;
    // What went wrong with this file, if anything: in the user's language, and in the desktop
    // window's words, which the JSON report gives.
    std::optional<std::string> message;
    std::optional<std::string> windowMessage;
    std::optional<std::string_view> cause;  // its JSON word
    // Why it failed, was refused, or was kept unasked: said in the user's language on standard
    // error, in English in the JSON report.
    std::optional<Reason> reason;
    std::optional<std::string> keptCopy;  // an existing copy that was kept
    std::uint32_t channelsMissedByTail = 0;
    // What became of the file; its counts and header fixes tell of a converted file only.
    FileChange change;
    // In a run that joins albums: whether this track was joined with its album's others, and
    // the sample count its copy has (none when no copy was made).
    std::optional<bool> joined;
    std::optional<std::uint64_t> sampleCount;
};

// What became of one album in a run that joins them: its folder, how many tracks it has and
// how many of their joined copies were written, and why it was not joined, in the user's
// language (nothing when it was).
struct AlbumOutcome {
    std::string folder;
    std::size_t tracks = 0;
    std::size_t written = 0;
    std::optional<std::string> notJoinedBecause;
};

class Report {
  public:
    virtual ~Report() = default;
    // inspect: one candidate, accepted or not, in the order found.
    virtual void Inspected(const dsf::Inspection& inspection) = 0;
    virtual void EndOfInspection() = 0;
    // convert: one file, whatever became of it, in the order of the run.
    virtual void FileDone(const FileOutcome& outcome) = 0;
    // convert --gapless: an album, after its tracks. One that was not joined is told on
    // standard error in either form, as a note, before its tracks.
    virtual void AlbumDone(const AlbumOutcome& album) = 0;
    virtual void EndOfConversion(const engine::RunTally& tally) = 0;
};

// What a convert run's JSON objects say of the run as a whole.
struct RunForm {
    std::string_view mode;  // "window", "padding-only" or "restore"
    bool inPlace = false;
};

// For people: the table of accepted files, or a line on standard error for each file changed
// with its path on standard output (at once on a terminal), and the summary at the end.
std::unique_ptr<Report> TextReport(ProgressLine& progress);
// For scripts: one object a file, as the files come in; the progress line is cleared before
// each, for a standard output on the same terminal.
std::unique_ptr<Report> JsonReport(ProgressLine& progress, RunForm run = {});

}  // namespace hushtail
