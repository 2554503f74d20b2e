// The "plot" subcommand: a picture of the end of a track, before and after the padding-only
// repair, as an SVG file or as the levels in JSON.
#pragma once

#include <string>

namespace hushtail {

inline constexpr int kDefaultPlotMilliseconds = 20;

struct PlotOptions {
    std::string file;
    std::string output;  // empty: the file's base name + "_tail.svg" in the current folder
    int milliseconds = kDefaultPlotMilliseconds;  // before the sample count
    bool json = false;                            // the levels on standard output, no picture
};

// Exit status 0 when the picture or the levels were written, else 1: a file the padding-only
// mode refuses is not drawn.
int RunPlot(const PlotOptions& options);

}  // namespace hushtail
