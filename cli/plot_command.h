// The "plot" subcommand: a picture of the end of a track, before and after the padding-only
// repair, as an SVG file or as the levels in JSON.
#pragma once

#include <string>

#include "overwrite_answer.h"

namespace hushtail {

inline constexpr int kDefaultPlotMilliseconds = 20;

struct PlotOptions {
    std::string file;
    std::string output;  // empty: the file's base name + "_tail.svg" in the current folder
    int milliseconds = kDefaultPlotMilliseconds;  // before the sample count
    bool json = false;                            // the levels on standard output, no picture
    // Whether an existing picture is replaced: --yes, --no, or asked as convert asks.
    OverwriteAnswer overwrite = OverwriteAnswer::kAsk;
};

// Exit status 0 when the picture or the levels were written, else 1: a file the padding-only
// mode refuses is not drawn, and a picture is never written over the file it shows nor over
// anything but a regular file, nor over an existing one that was not to be replaced.
int RunPlot(const PlotOptions& options);

}  // namespace hushtail
