/*
 * Turns a waveform of levels around a track's sample count into pixel positions for a picture:
 * rows of traces, vertical marks, time ticks and a legend. LayOutTailPlot fixes the rows' area
 * first, then the span of time in view, and builds one Scale from the two. Rows, marks and ticks
 * take their x from that Scale, so they line up. Times are in samples relative to the count, which
 * is 0, and become milliseconds only for the ticks.
 */
#include "tail_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace hushtail::plot {
namespace {

// Room around the rows: the labels on the left, the title and legend above, the axis below.
constexpr double kLeftMargin = 44;
constexpr double kRightMargin = 28;
constexpr double kTopMargin = 40;
constexpr double kBottomMargin = 36;
constexpr double kRowGap = 8;
// Full scale stays clear of the row's edges.
constexpr double kRowInset = 3;
constexpr double kLegendSpacing = 96;
constexpr double kSwatchLength = 22;
// Ticks are about this far apart, at 1, 2 or 5 times a power of ten milliseconds.
constexpr double kTickSpacing = 70;

// The enumerator's value is the index, so kLabels must keep the order of dsf::Speaker. A value
// past the sixth label makes at() throw std::out_of_range.
std::string_view SpeakerLabel(dsf::Speaker speaker) {
    static constexpr std::array<std::string_view, 6> kLabels = {"L", "R", "C", "LFE", "Ls", "Rs"};
    return kLabels.at(static_cast<std::size_t>(speaker));
}

// The times in view, in samples from the count: from the first level to the end of the last
// block, widened to something drawable when there is nothing in view.
struct TimeSpan {
    double first = 0;
    double last = 0;
};

TimeSpan SpanOf(const dsf::TailWaveform& waveform) {
    TimeSpan span{static_cast<double>(waveform.firstLevelAt),
                  static_cast<double>(waveform.viewEnd)};
    if (span.last <= span.first) {
        // The widened span takes in 0 and a millisecond on either side: with first and last both 0
        // at 44100 Hz it runs from -44.1 to 44.1. Scale divides by the span's length, so it must
        // not be zero.
        const double millisecond = waveform.sampleRate / 1000.0;
        span = {std::min(span.first, 0.0) - millisecond, std::max(span.last, 0.0) + millisecond};
    }
    return span;
}

class Scale {
  public:
    Scale(const TimeSpan& span, const Box& area) : span_(span), area_(area) {}
    // Linear and not clamped: a time outside the span lands outside the area, so callers drop what
    // is out of view.
    double X(double samples) const {
        return area_.left + (samples - span_.first) / (span_.last - span_.first) * area_.width;
    }

  private:
    TimeSpan span_;
    Box area_;
};

// The lowest and highest level of each pixel column, in the order they came.
std::vector<Point> ColumnExtremes(const std::vector<Point>& points) {
    std::vector<Point> kept;
    for (std::size_t i = 0; i < points.size();) {
        // Points must come in ascending x, since only neighbours are gathered into a column.
        const long column = std::lround(std::floor(points[i].x));
        std::size_t low = i;
        std::size_t high = i;
        std::size_t end = i;
        for (; end < points.size() && std::lround(std::floor(points[end].x)) == column; ++end) {
            low = points[end].y > points[low].y ? end : low;  // y grows downwards
            high = points[end].y < points[high].y ? end : high;
        }
        // Levels at y 10, 4, 7, 15 in one column leave 4, then 15. The strict comparisons above
        // keep the first of equal levels, so a flat column has low equal to high and gives a
        // single point.
        kept.push_back(points[std::min(low, high)]);
        if (low != high) {
            kept.push_back(points[std::max(low, high)]);
        }
        // Point i matches its own column, so end is at least i + 1 and the loop moves on.
        i = end;
    }
    return kept;
}

Trace TraceOf(State state, const std::vector<float>& levels, const dsf::TailWaveform& waveform,
              const Scale& scale, const ChannelRow& row) {
    std::vector<Point> points;
    points.reserve(levels.size());
    const double halfHeight = (row.negativeY - row.positiveY) / 2;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Levels beyond full scale are cut to it, or the trace would run into the next row.
        const double level = std::clamp(static_cast<double>(levels[i]), -1.0, 1.0);
        points.push_back(
            {scale.X(static_cast<double>(waveform.LevelAt(i))), row.zeroY - level * halfHeight});
    }
    return {state, ColumnExtremes(points)};
}

ChannelRow RowOf(const dsf::TailWaveform& waveform, std::size_t channel, const Box& area,
                 const Scale& scale) {
    ChannelRow row;
    row.label = ChannelLabel(waveform, channel);
    row.area = area;
    row.positiveY = area.top + kRowInset;
    row.negativeY = area.Bottom() - kRowInset;
    // The three heights must be set before TraceOf is called, which reads them from the row. An
    // area from 40 to 144 gives 43, 92 and 141, so a level of 0.5 is drawn at 67.5.
    row.zeroY = (row.positiveY + row.negativeY) / 2;
    // A baseline a third of the text size below the zero line centres the label on it by eye.
    row.labelAt = {8, row.zeroY + kTextSize / 3};
    const dsf::ChannelLevels& levels = waveform.channels[channel];
    row.traces.push_back(TraceOf(State::kBefore, levels.before, waveform, scale, row));
    row.traces.push_back(TraceOf(State::kAfter, levels.after, waveform, scale, row));
    return row;
}

std::vector<ChannelRow> RowsOf(const dsf::TailWaveform& waveform, const Box& rowsArea,
                               const Scale& scale) {
    std::vector<ChannelRow> rows;
    const auto count = static_cast<double>(waveform.channels.size());
    // The gaps lie between rows only: two channels in 216 pixels get (216 - 8) / 2 = 104 each, the
    // second starting 112 below the first. Where the gaps alone fill the area, the height stops at
    // 0.
    const double height = std::max(0.0, (rowsArea.height - kRowGap * (count - 1)) / count);
    for (std::size_t channel = 0; channel < waveform.channels.size(); ++channel) {
        const Box area{rowsArea.left,
                       rowsArea.top + static_cast<double>(channel) * (height + kRowGap),
                       rowsArea.width, height};
        rows.push_back(RowOf(waveform, channel, area, scale));
    }
    return rows;
}

std::vector<Mark> MarksOf(const dsf::TailWaveform& waveform, const TimeSpan& span,
                          const Scale& scale) {
    std::vector<Mark> marks;
    for (const std::int64_t boundary : waveform.blockBoundaries) {
        const auto at = static_cast<double>(boundary);
        // Boundaries out of view are skipped here because Scale would place them beyond the rows.
        if (at >= span.first && at <= span.last) {
            marks.push_back({MarkKind::kBlockBoundary, scale.X(at)});
        }
    }
    // Drawn last, over a boundary it may fall on.
    marks.push_back({MarkKind::kSampleCount, scale.X(0)});
    return marks;
}

// 1, 2 or 5 times a power of ten: the smallest such step that leaves room between labels.
double TickStep(double milliseconds, double width) {
    const double most = std::max(1.0, std::floor(width / kTickSpacing));
    // For 100 ms across 568 pixels, 8 steps fit, so rough is 12.5 and power 10; factor 1 is too
    // small and factor 2 gives steps of 20 ms.
    const double rough = milliseconds / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough) {
            return factor * power;
        }
    }
    // Rough is below ten times power by construction, so this is reached only if rounding in the
    // logarithm upsets that.
    return 10 * power;
}

std::string TickLabel(double milliseconds, double step) {
    // As many decimals as the step needs: none for 20, one for 0.5, two for 0.05. The small
    // addition keeps a power of ten whose logarithm comes out a hair low from gaining a decimal.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, milliseconds);
    const std::string label(text.data());
    // The count's own tick, however many decimals the others have, and never "-0".
    return label.find_first_not_of("-0.") == std::string::npos ? "0" : label;
}

std::vector<Tick> TicksOf(const dsf::TailWaveform& waveform, const TimeSpan& span,
                          const Scale& scale, double width) {
    const double toMs = 1000.0 / waveform.sampleRate;
    const double first = span.first * toMs;
    const double last = span.last * toMs;
    const double step = TickStep(last - first, width);
    std::vector<Tick> ticks;
    // Whole steps from 0, so that the count always gets a tick when in view.
    for (double k = std::ceil(first / step - 1e-9); k * step <= last + 1e-9; ++k) {
        // Multiplying, not adding up steps, keeps rounding errors from growing along the axis. A
        // view from -35 to 65 ms with a step of 20 starts at k = -1 and gives -20, 0, 20, 40 and
        // 60.
        const double ms = k * step;
        ticks.push_back({scale.X(ms / toMs), TickLabel(ms, step)});
    }
    return ticks;
}

std::vector<LegendEntry> LegendOf(const PlotTexts& texts, const Box& rowsArea) {
    std::vector<LegendEntry> legend;
    const double y = rowsArea.top - 10;
    // The two entries end at the right edge of the rows, but in a narrow picture start no further
    // left than the rows do.
    double x = std::max(rowsArea.left, rowsArea.Right() - 2 * kLegendSpacing);
    for (const State state : {State::kBefore, State::kAfter}) {
        LegendEntry entry;
        entry.state = state;
        entry.label = state == State::kBefore ? texts.before : texts.after;
        // Raised from the baseline by a third of the text size, so that the line runs through the
        // middle of the label's letters.
        entry.swatchFrom = {x, y - kTextSize / 3};
        entry.swatchTo = {x + kSwatchLength, y - kTextSize / 3};
        entry.labelAt = {x + kSwatchLength + 6, y};
        legend.push_back(entry);
        x += kLegendSpacing;
    }
    return legend;
}

}  // namespace

std::uint32_t ColourOf(State state) {
    return state == State::kBefore ? kBeforeColour : kAfterColour;
}

// Speakers may be fewer than channels, or none; a channel without one is numbered, so index 2
// becomes "3".
std::string ChannelLabel(const dsf::TailWaveform& waveform, std::size_t channel) {
    if (channel < waveform.speakers.size()) {
        return std::string(SpeakerLabel(waveform.speakers[channel]));
    }
    return std::to_string(channel + 1);
}

TailPlot LayOutTailPlot(const dsf::TailWaveform& waveform, const PlotTexts& texts, double width,
                        double height) {
    TailPlot plot;
    plot.width = width;
    plot.height = height;
    plot.title = texts.title;
    plot.titleAt = {kLeftMargin, 18};
    // At least one pixel each way, so that a window smaller than the margins gives no negative
    // size, which would mirror the time axis.
    plot.rowsArea = {kLeftMargin, kTopMargin, std::max(1.0, width - kLeftMargin - kRightMargin),
                     std::max(1.0, height - kTopMargin - kBottomMargin)};
    const TimeSpan span = SpanOf(waveform);
    const Scale scale(span, plot.rowsArea);
    plot.rows = RowsOf(waveform, plot.rowsArea, scale);
    plot.marks = MarksOf(waveform, span, scale);
    plot.axisY = plot.rowsArea.Bottom() + 4;
    plot.tickLength = 4;
    // Each height builds on the one before: rows ending at 256 put the axis at 260 and the labels'
    // baseline at 278, within the bottom margin.
    plot.tickLabelY = plot.axisY + plot.tickLength + kTextSize + 2;
    plot.ticks = TicksOf(waveform, span, scale, plot.rowsArea.width);
    plot.unit = "ms";
    plot.unitAt = {plot.rowsArea.Right() + 6, plot.tickLabelY};
    plot.legend = LegendOf(texts, plot.rowsArea);
    return plot;
}

}  // namespace hushtail::plot
