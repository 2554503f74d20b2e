// The picture of a track's end, laid out for any width and height without a toolkit: a row
// per channel with the level before and after the repair, a mark at the sample count and at
// each block boundary, and a time axis in milliseconds from the sample count. Whoever paints
// it (the SVG writer, the windows) draws the lines and texts at the places given here, in
// the colours given here, and measures no text itself but for its own font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tail_waveform.h"

namespace hushtail::plot {

struct Point {
    double x = 0;
    double y = 0;
};

struct Box {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    double Right() const { return left + width; }
    double Bottom() const { return top + height; }
};

// Which bytes a trace was made of: as they are, or as the padding-only repair writes them.
enum class State { kBefore, kAfter };

// Colours as 0xRRGGBB: before red, the step it shows a fault; after blue.
inline constexpr std::uint32_t kBeforeColour = 0xD62728;
inline constexpr std::uint32_t kAfterColour = 0x1F77B4;
inline constexpr std::uint32_t kCountMarkColour = 0x202020;
inline constexpr std::uint32_t kBlockMarkColour = 0xA0A0A0;
inline constexpr std::uint32_t kAxisColour = 0x404040;
inline constexpr std::uint32_t kGuideColour = 0xE4E4E4;  // full scale and silence in a row
inline constexpr double kTextSize = 12;                  // pixels, for every text
inline constexpr double kTraceWidth = 1;

std::uint32_t ColourOf(State state);

// A polyline in pixels.
struct Trace {
    State state = State::kBefore;
    std::vector<Point> points;
};

struct ChannelRow {
    std::string label;  // the speaker ("L", "LFE") or the channel's number from 1
    Point labelAt;      // its text's left end, on the baseline
    Box area;
    // Where full positive scale, silence and full negative scale lie.
    double positiveY = 0;
    double zeroY = 0;
    double negativeY = 0;
    std::vector<Trace> traces;  // before, then after
};

enum class MarkKind { kSampleCount, kBlockBoundary };

// A vertical line across every row.
struct Mark {
    MarkKind kind = MarkKind::kBlockBoundary;
    double x = 0;
};

// A tick under the rows, its label centred under it.
struct Tick {
    double x = 0;
    std::string label;
};

struct LegendEntry {
    State state = State::kBefore;
    std::string label;
    Point swatchFrom;  // a short line in the trace's colour
    Point swatchTo;
    Point labelAt;  // left end, on the baseline
};

// The words the picture shows, in the painter's language.
struct PlotTexts {
    std::string title;
    std::string before;
    std::string after;
};

struct TailPlot {
    double width = 0;
    double height = 0;
    std::string title;
    Point titleAt;
    Box rowsArea;  // every row, and the marks across them
    std::vector<ChannelRow> rows;
    std::vector<Mark> marks;
    double axisY = 0;  // the axis line, under the rows; ticks hang from it
    double tickLength = 0;
    double tickLabelY = 0;  // baseline of the tick labels
    std::vector<Tick> ticks;
    std::string unit;  // "ms", after the last tick's label
    Point unitAt;
    std::vector<LegendEntry> legend;
};

// The label of a channel's row: its speaker as the channel type names it, else its number.
std::string ChannelLabel(const dsf::TailWaveform& waveform, std::size_t channel);

// The picture at width by height pixels. A trace keeps at most the lowest and the highest
// level of each pixel column, in their order, so that a step or a click narrower than a
// column still shows at its full height.
TailPlot LayOutTailPlot(const dsf::TailWaveform& waveform, const PlotTexts& texts, double width,
                        double height);

}  // namespace hushtail::plot
