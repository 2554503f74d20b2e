#include "cli_app.h"
#include "fact_words.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "convert_command.h"
#include "inspect_command.h"
#include "parser_texts.h"
#include "plot_command.h"
#include "terminal_text.h"
#include "translation.h"

namespace hushtail {
namespace {

struct Arguments {
    InspectOptions inspect;
    ConvertOptions convert;
    PlotOptions plot;
    bool answerYes = false;
    bool answerNo = false;
    bool plotYes = false;
    bool plotNo = false;
    bool paddingOnly = false;
};

void AddPathsOption(CLI::App& command, std::vector<std::string>& paths) {
    command
        .add_option(Tr("PATH"), paths,
                    Tr("DSF files, or folders searched with every folder below them; "
                       "give -- first when a name starts with '-'"))
        ->required()
        ->type_name("");
}

CLI::App* AddInspectCommand(CLI::App& app, Arguments& arguments) {
    CLI::App* inspect = app.add_subcommand(
        "inspect",
        Tr("List the sample rate, zero fill and ID3 tag verdicts of each file, whether a repair "
           "would change its padding, and the faults of its writer"));
    UseUserLanguageForSubcommand(*inspect);
    inspect->add_flag("--json", arguments.inspect.json,
                      Tr("Write a JSON array to standard output"));
    AddPathsOption(*inspect, arguments.inspect.paths);
    return inspect;
}

CLI::App* AddConvertCommand(CLI::App& app, Arguments& arguments) {
    CLI::App* convert = app.add_subcommand(
        "convert", Tr("Write copies whose trailing zero bytes are DSD silence (0x69), or repair "
                      "the files in place"));
    UseUserLanguageForSubcommand(*convert);
    CLI::Option* outputDir =
        convert
            ->add_option("--output-dir", arguments.convert.outputDir,
                         Tr("Folder for the copies (default: current folder + the source's "
                            "folder name)"))
            ->type_name("DIR");
    CLI::Option* yes = convert->add_flag("--yes", arguments.answerYes,
                                         Tr("Overwrite existing copies without asking"));
    CLI::Option* no =
        convert->add_flag("--no", arguments.answerNo, Tr("Keep existing copies without asking"));
    yes->excludes(no);
    no->excludes(yes);
    convert->add_flag("--padding-only", arguments.paddingOnly,
                      Tr("Silence the padding past every channel's sample count, and a run of "
                         "0x00 that ends a channel's audio (padding its writer counted as "
                         "samples), and nothing else, instead of every zero byte in the last "
                         "8192 bytes"));
    CLI::Option* inPlace = convert->add_flag(
        "--in-place", arguments.convert.inPlace,
        Tr("Repair the files themselves: silence what --padding-only silences, without writing "
           "copies"));
    inPlace->excludes(outputDir);
    CLI::Option* gapless = convert->add_flag(
        "--gapless", arguments.convert.gapless,
        Tr("Join the tracks of each folder at their blocks, so that players that play whole "
           "blocks play no padding between them; implies --padding-only"));
    convert
        ->add_flag("--keep-mtime", arguments.convert.keepModificationTime,
                   Tr("With --in-place: keep each repaired file's modification time"))
        ->needs(inPlace);
    convert->add_flag("--fix-header", arguments.convert.fixHeader,
                      Tr("With --in-place or --padding-only: also set right the header fields "
                         "the file's writer got wrong (total file size, metadata pointer, data "
                         "chunk size)"));
    CLI::Option* restore = convert->add_flag(
        "--restore", arguments.convert.restore,
        Tr("With --in-place: put the format's 0x00 fill in every padding byte past the "
           "sample count, for lossless packers that expect it. It writes 0x00 over silence "
           "too, a repair's or the file's writer's own, which brings the click back; the "
           "report counts the files whose padding was silent before. Bytes inside the "
           "sample count are not touched (a 0x69 there may be audio)"));
    restore->needs(inPlace);
    // Joined tracks have no padding to give the 0x00 fill back to.
    restore->excludes(gapless);
    convert->add_flag("--json", arguments.convert.json,
                      Tr("Write a JSON array to standard output"));
    AddPathsOption(*convert, arguments.convert.paths);
    return convert;
}

CLI::App* AddPlotCommand(CLI::App& app, Arguments& arguments) {
    CLI::App* plot = app.add_subcommand(
        "plot", Tr("Draw the end of each channel of a file, before and after the padding-only "
                   "repair, as an SVG picture"));
    UseUserLanguageForSubcommand(*plot);
    CLI::Option* output =
        plot->add_option("-o,--output", arguments.plot.output,
                         Tr("The picture's file (default: the file's name + _tail.svg in the "
                            "current folder)"))
            ->type_name("FILE");
    CLI::Option* yes = plot->add_flag("--yes", arguments.plotYes,
                                      Tr("Replace an existing picture without asking"));
    CLI::Option* no =
        plot->add_flag("--no", arguments.plotNo, Tr("Keep an existing picture without asking"));
    yes->excludes(no);
    no->excludes(yes);
    plot->add_option("--ms", arguments.plot.milliseconds,
                     Tr("Milliseconds before the sample count to draw, 1 to 250"))
        ->type_name("N")
        ->default_str(std::to_string(kDefaultPlotMilliseconds))
        // The help says the range in words; CLI11's own words for it would be English.
        ->check(CLI::Range(1, 250).description(""));
    plot->add_flag("--json", arguments.plot.json,
                   Tr("Write the levels as JSON to standard output instead of a picture"))
        ->excludes(output);
    plot->add_option(Tr("FILE"), arguments.plot.file,
                     Tr("A DSF file; give -- first when its name starts with '-'"))
        ->required()
        ->type_name("");
    return plot;
}

OverwriteAnswer OverwriteAnswerOf(bool yes, bool no) {
    if (yes) {
        return OverwriteAnswer::kYes;
    }
    return no ? OverwriteAnswer::kNo : OverwriteAnswer::kAsk;
}

// Header fixes come from the diagnosis of a file laid out as the format fixes it, which only
// the padding-only modes make (the tail mode takes the chunks wherever they are): with the
// tail, the option would do nothing without a word.
void CheckFixHeaderMode(const Arguments& arguments) {
    if (arguments.convert.fixHeader && !arguments.paddingOnly && !arguments.convert.inPlace &&
        !arguments.convert.gapless) {
        throw CLI::ValidationError(
            Format(Tr("%s needs %s or %s"), {"--fix-header", "--in-place", "--padding-only"}));
    }
}

// Help and version are "errors" of CLI11 with a success code; everything else is misuse.
int ReportParseOutcome(const CLI::App& app, const CLI::ParseError& outcome,
                       std::string_view lastArgument) {
    if (outcome.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
        app.exit(outcome);
        return kExitSuccess;
    }
    // The message quotes the argument it could not take, which may hold control characters.
    std::cerr << kProgramName << ": " << VisibleText(UsageErrorText(app, outcome, lastArgument))
              << "\n\n"
              << app.help();
    return kExitUsage;
}

}  // namespace

int RunCli(int argc, char** argv) {
    CLI::App app(Tr("Copies DSF files so that the zero bytes at the end of the sample data "
                    "become DSD silence and players do not pop at the end of a track."),
                 kProgramName);
    UseUserLanguageForHelp(app);
    app.set_version_flag("--version", std::string(kProgramName) + " " + HUSHTAIL_VERSION,
                         Tr("Display program version information and exit"));
    app.require_subcommand(1);
    Arguments arguments;
    const CLI::App* inspect = AddInspectCommand(app, arguments);
    const CLI::App* convert = AddConvertCommand(app, arguments);
    const CLI::App* plot = AddPlotCommand(app, arguments);

    try {
        app.parse(argc, argv);
        CheckFixHeaderMode(arguments);
    } catch (const CLI::ParseError& outcome) {
        return ReportParseOutcome(app, outcome, argc > 1 ? argv[argc - 1] : "");
    }
    if (inspect->parsed()) {
        return RunInspect(arguments.inspect);
    }
    if (plot->parsed()) {
        arguments.plot.overwrite = OverwriteAnswerOf(arguments.plotYes, arguments.plotNo);
        return RunPlot(arguments.plot);
    }
    arguments.convert.overwrite = OverwriteAnswerOf(arguments.answerYes, arguments.answerNo);
    // In place and joined, the run engine converts in the padding-only mode whatever this says.
    arguments.convert.mode =
        arguments.paddingOnly ? dsf::SilenceMode::kPaddingOnly : dsf::SilenceMode::kTail;
    return convert->parsed() ? RunConvert(arguments.convert) : kExitUsage;
}

}  // namespace hushtail
