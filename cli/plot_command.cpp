#include "plot_command.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "candidates.h"
#include "exit_codes.h"
#include "fact_words.h"
#include "file_copy.h"
#include "platform.h"
#include "progress_line.h"
#include "report_lines.h"
#include "tail_picture.h"
#include "tail_svg.h"
#include "tail_waveform.h"
#include "terminal_prompts.h"
#include "terminal_text.h"
#include "translation.h"

namespace hushtail {
namespace {

namespace fs = std::filesystem;

// The picture's size in pixels: a row of 150 for each channel, at least 420 in all.
constexpr double kPictureWidth = 960;
constexpr double kRowHeight = 150;
constexpr double kLeastHeight = 420;

// What a failed reading of the file is called, as convert words it.
dsf::ConversionOutcome FailedReading(const fs::path& path, const dsf::TailWaveformOutcome& read) {
    dsf::ConversionOutcome outcome;
    outcome.source = path;
    outcome.output = path;
    outcome.stage = dsf::FailureStage::kReadingSource;
    outcome.cause = *read.failure;
    outcome.error = read.error;
    outcome.layoutProblem = read.layoutProblem;
    return outcome;
}

// Says why there is no picture, on standard error; true when there is none.
bool ReportedUnreadable(const fs::path& path, const dsf::TailWaveformOutcome& read) {
    if (!read.inspection.IsAccepted()) {
        ReportRefusal(read.inspection);
        return true;
    }
    if (read.failure) {
        const dsf::ConversionOutcome outcome = FailedReading(path, read);
        WriteVisibleLine(std::cerr,
                         FailureSentence(outcome) + ": " + FailureReason(outcome)->Text());
        return true;
    }
    return false;
}

// Divided by a power of ten, the rounded value is the double nearest its decimal digits, which
// the JSON then gives as they are.
double Rounded(double value, double powerOfTen) {
    return std::round(value * powerOfTen) / powerOfTen;
}

// Four decimals say more of a level than a picture can show; the times to a nanosecond.
void WriteJson(const dsf::TailWaveform& waveform) {
    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    nlohmann::ordered_json times = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < waveform.LevelCount(); ++i) {
        times.push_back(Rounded(waveform.Milliseconds(waveform.LevelAt(i)), 1e6));
    }
    for (std::size_t channel = 0; channel < waveform.channels.size(); ++channel) {
        const dsf::ChannelLevels& levels = waveform.channels[channel];
        nlohmann::ordered_json before = nlohmann::ordered_json::array();
        nlohmann::ordered_json after = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < levels.before.size(); ++i) {
            before.push_back(Rounded(levels.before[i], 1e4));
            after.push_back(Rounded(levels.after[i], 1e4));
        }
        channels.push_back({{"label", plot::ChannelLabel(waveform, channel)},
                            {"timeMs", times},
                            {"before", std::move(before)},
                            {"after", std::move(after)}});
    }
    nlohmann::ordered_json boundaries = nlohmann::ordered_json::array();
    for (const std::int64_t boundary : waveform.blockBoundaries) {
        boundaries.push_back(Rounded(waveform.Milliseconds(boundary), 1e6));
    }
    const nlohmann::ordered_json document = {{"channels", std::move(channels)},
                                             {"sampleRate", waveform.sampleRate},
                                             {"sampleCount", waveform.sampleCount},
                                             {"blockBoundariesMs", std::move(boundaries)}};
    std::cout << document.dump() << '\n';
}

fs::path OutputPathFor(const PlotOptions& options, const fs::path& file) {
    const fs::path given = options.output.empty()
                               ? dsf::PathFromText(dsf::SplitFileName(file).base + "_tail.svg")
                               : dsf::PathFromText(options.output);
    std::error_code error;
    const fs::path absolute = fs::absolute(given, error);
    return error ? given : absolute;
}

// What output may not be, whatever the answer to the question: the file being drawn, under
// any of its names, or anything but a regular file. The picture takes output's place by a
// rename, which would put it over a symbolic link (not through it), a device node or an empty
// folder as readily as over a picture.
enum class OutputRefusal { kIsTheSource, kNotARegularFile };

std::optional<OutputRefusal> RefusalOf(const fs::path& output, const fs::path& source) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(output, error);
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::none) {
        // Nothing there, or nothing that can be seen: the write tells what stands in its way.
        return std::nullopt;
    }
    // By the files' identity, which every spelling, link and hard link of the source shares.
    if (fs::equivalent(output, source, error)) {
        return OutputRefusal::kIsTheSource;
    }
    if (status.type() != fs::file_type::regular) {
        return OutputRefusal::kNotARegularFile;
    }
    return std::nullopt;
}

void TellRefusal(const fs::path& output, OutputRefusal refusal) {
    const std::string path = dsf::PathText(output);
    WriteVisibleLine(
        std::cerr,
        refusal == OutputRefusal::kIsTheSource
            ? Format(Tr("%s is the file being drawn; its picture is not written over it"), {path})
            : Format(Tr("%s is not a regular file (a folder, a symbolic link, a device or a "
                        "pipe); the picture is not written in its place"),
                     {path}));
}

// Whether the picture may be written to output: not over what it may never replace, and over
// an existing picture only when the answer (--yes, --no or the user's) says so. Why not is
// told on standard error.
bool MayWrite(const fs::path& output, const fs::path& source, TerminalPrompts& prompts) {
    if (const std::optional<OutputRefusal> refusal = RefusalOf(output, source)) {
        TellRefusal(output, *refusal);
        return false;
    }
    std::error_code error;
    if (!fs::exists(fs::symlink_status(output, error)) || prompts.ReplaceExisting(output)) {
        return true;
    }
    const std::string path = dsf::PathText(output);
    WriteVisibleLine(std::cerr,
                     prompts.TakeUnasked() ? KeptUnaskedReason(path).Text() : KeptLine(path));
    return false;
}

// The document in a new file beside output, which takes output's name only once it is
// whole and on the disk: an existing picture is replaced in one step, and a failed write
// leaves none. What stands at output is looked at again right before the rename, since it
// may have changed while the question waited for its answer; why it was not written is told
// on standard error.
bool WritePicture(const fs::path& output, const fs::path& source, const std::string& document) {
    std::optional<OutputRefusal> refusal;
    const std::error_code error =
        dsf::WriteWholeFile(output, document, dsf::TemporaryPathIn(output.parent_path()), [&] {
            refusal = RefusalOf(output, source);
            return !refusal;
        });
    if (refusal) {
        TellRefusal(output, *refusal);
    } else if (error) {
        WriteVisibleLine(std::cerr, Format(Tr("%s could not be written"), {dsf::PathText(output)}) +
                                        ": " + ErrorText(error));
    }
    return !error;
}

plot::PlotTexts TextsFor(const fs::path& file) {
    return {Format(Tr("The end of %s"), {dsf::PathText(file.filename())}),
            // Translators: the legend of the trace of the bytes as they are.
            Tr("before"),
            // Translators: the legend of the trace of the bytes as the repair writes them.
            Tr("after")};
}

}  // namespace

int RunPlot(const PlotOptions& options) {
    const fs::path file = dsf::PathFromText(options.file);
    const dsf::TailWaveformOutcome read =
        dsf::ReadTailWaveform(file, std::chrono::milliseconds(options.milliseconds));
    if (ReportedUnreadable(file, read)) {
        return kExitIncomplete;
    }
    const dsf::TailWaveform& waveform = *read.waveform;
    if (options.json) {
        WriteJson(waveform);
        return kExitSuccess;
    }
    const double height =
        std::max(kLeastHeight, 80 + kRowHeight * static_cast<double>(waveform.channels.size()));
    const std::string document =
        TailSvg(plot::LayOutTailPlot(waveform, TextsFor(file), kPictureWidth, height));
    const fs::path output = OutputPathFor(options, file);
    ProgressLine noProgress;
    TerminalPrompts prompts(options.overwrite, noProgress);
    if (!MayWrite(output, file, prompts) || !WritePicture(output, file, document)) {
        return kExitIncomplete;
    }
    WriteVisibleLine(std::cout, dsf::PathText(output));
    return kExitSuccess;
}

}  // namespace hushtail
