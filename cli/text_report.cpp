// The report for people.
#include <iostream>
#include <optional>
#include <string>

#include "fact_words.h"
#include "platform.h"
#include "report.h"
#include "report_lines.h"
#include "terminal_text.h"
#include "text_table.h"
#include "translation.h"

namespace hushtail {
namespace {

// Like the file list, the table holds the accepted files, with the window's five columns
// and then the diagnosis; refusals go to standard error.
TableRow TableRowOf(const dsf::Inspection& inspection) {
    const std::optional<std::uint32_t>& rate = inspection.sampleRate;
    return {dsf::SplitFileName(inspection.path).base,
            rate ? std::to_string(*rate) : std::string(),
            std::string(VerdictCell(inspection.zeroFill)),
            std::string(VerdictCell(inspection.id3Tag)),
            dsf::PathText(inspection.path),
            std::string(TextOf(inspection.padding)),
            ProblemsCell(inspection)};
}

class TextForm : public Report {
  public:
    explicit TextForm(ProgressLine& progress) : progress_(progress) {}

    // The table waits for the widths of all its rows.
    void Inspected(const dsf::Inspection& inspection) override {
        if (inspection.IsAccepted()) {
            table_.Add(TableRowOf(inspection));
        }
    }
    void EndOfInspection() override { std::cout << table_.Text(); }

    // What happened to a file that failed, was refused or was kept unasked was told as it
    // happened. A converted file gets a line on standard error, and its output path on
    // standard output, which scripts read one path a line; a terminal shows the path at once.
    void FileDone(const FileOutcome& outcome) override {
        if (outcome.converted) {
            progress_.Clear();
            WriteVisibleLine(std::cerr, ChangeLine(outcome.source, outcome.change));
            WriteVisibleLine(std::cout, *outcome.output);
            if (outputIsTerminal_) {
                std::cout << std::flush;
            }
        } else if (outcome.keptCopy && !outcome.reason) {
            progress_.Clear();
            WriteVisibleLine(std::cerr, KeptLine(*outcome.keptCopy));
        }
    }
    // "/music/Album: joined, 12 tracks", or how many of them could be written; an album that
    // was not joined was told of already.
    void AlbumDone(const AlbumOutcome& album) override {
        if (album.notJoinedBecause) {
            return;
        }
        progress_.Clear();
        const std::string tracks = std::to_string(album.tracks);
        // The tracks that could not be written were told of, each with its reason.
        WriteVisibleLine(
            std::cerr,
            album.written == album.tracks
                ? Format(TrN("%s: joined, %s track", "%s: joined, %s tracks", album.tracks),
                         {album.folder, tracks})
                : Format(Tr("%s: joined, but only %s of its %s tracks were written"),
                         {album.folder, std::to_string(album.written), tracks}));
    }
    void EndOfConversion(const engine::RunTally& tally) override {
        WriteVisibleLine(std::cerr, SummaryLine(tally));
    }

  private:
    ProgressLine& progress_;
    const bool outputIsTerminal_ = StdoutIsTerminal();
    TextTable table_{TableHeaders()};
};

}  // namespace

std::unique_ptr<Report> TextReport(ProgressLine& progress) {
    return std::make_unique<TextForm>(progress);
}

}  // namespace hushtail
