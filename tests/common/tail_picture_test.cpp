// The picture of a track's end laid out at a size: rows, traces, marks, axis and legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tail_picture.h"

namespace hushtail::plot {
namespace {

using dsf::Speaker;

// A waveform of 2.8224 MHz with levels every byte from 20 ms before the count to 3 ms after
// it: music (a slow sine) up to the count, then the padding, -1 before the repair, 0 after.
dsf::TailWaveform Waveform(std::size_t channels, std::vector<Speaker> speakers = {}) {
    dsf::TailWaveform waveform;
    waveform.sampleRate = 2822400;
    waveform.sampleCount = 1'000'000;
    waveform.speakers = std::move(speakers);
    waveform.firstLevelAt = -56448;
    waveform.viewEnd = 8468;
    waveform.blockBoundaries = {-40000, -7232, 8468};
    for (std::size_t channel = 0; channel < channels; ++channel) {
        dsf::ChannelLevels levels;
        for (std::int64_t at = waveform.firstLevelAt; at < waveform.viewEnd - 60;
             at += dsf::kSamplesPerValue) {
            const float music = 0.5f * static_cast<float>(std::sin(static_cast<double>(at) / 900));
            levels.before.push_back(at < 0 ? music : -1.0f);
            levels.after.push_back(at < 0 ? music : 0.0f);
        }
        waveform.channels.push_back(std::move(levels));
    }
    return waveform;
}

const PlotTexts kTexts{"a.dsf", "before", "after"};

double Fraction(const TailPlot& plot, double x) {
    return (x - plot.rowsArea.left) / plot.rowsArea.width;
}

TEST(TailPlot, RowsAreLabelledAsTheChannelTypeNamesThem) {
    using enum Speaker;
    const std::vector<Speaker> surround = {kLeft,         kRight,        kCenter,
                                           kLowFrequency, kLeftSurround, kRightSurround};
    struct Case {
        std::size_t channels;
        std::vector<Speaker> speakers;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {1, {kCenter}, {"C"}},
        {2, {kLeft, kRight}, {"L", "R"}},
        {6, surround, {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {4, {kLeft, kRight, kLeftSurround, kRightSurround}, {"L", "R", "Ls", "Rs"}},
        // No arrangement named: numbers.
        {3, {}, {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        const TailPlot plot = LayOutTailPlot(Waveform(c.channels, c.speakers), kTexts, 800, 600);
        std::vector<std::string> labels;
        for (const ChannelRow& row : plot.rows) {
            labels.push_back(row.label);
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(TailPlot, RowsShareTheHeightWithoutOverlapping) {
    const TailPlot plot = LayOutTailPlot(Waveform(6), kTexts, 640, 480);
    ASSERT_EQ(plot.rows.size(), 6u);
    for (std::size_t i = 0; i < plot.rows.size(); ++i) {
        const ChannelRow& row = plot.rows[i];
        EXPECT_GE(row.area.top, plot.rowsArea.top);
        EXPECT_LE(row.area.Bottom(), plot.rowsArea.Bottom() + 1e-9);
        EXPECT_LT(row.positiveY, row.zeroY);
        EXPECT_LT(row.zeroY, row.negativeY);
        if (i > 0) {
            EXPECT_GT(row.area.top, plot.rows[i - 1].area.Bottom());
            EXPECT_DOUBLE_EQ(row.area.height, plot.rows[0].area.height);
        }
    }
}

// Each row's traces: before and after, inside the row, left to right, the padding at full
// negative scale before the repair and at silence after it.
TEST(TailPlot, TracesShowTheStepBeforeAndSilenceAfter) {
    const TailPlot plot = LayOutTailPlot(Waveform(2), kTexts, 800, 400);
    for (const ChannelRow& row : plot.rows) {
        ASSERT_EQ(row.traces.size(), 2u);
        EXPECT_EQ(row.traces[0].state, State::kBefore);
        EXPECT_EQ(row.traces[1].state, State::kAfter);
        for (const Trace& trace : row.traces) {
            ASSERT_FALSE(trace.points.empty());
            for (std::size_t i = 0; i < trace.points.size(); ++i) {
                const Point& p = trace.points[i];
                EXPECT_GE(p.x, plot.rowsArea.left);
                EXPECT_LE(p.x, plot.rowsArea.Right());
                EXPECT_GE(p.y, row.positiveY - 1e-9);
                EXPECT_LE(p.y, row.negativeY + 1e-9);
                if (i > 0) {
                    EXPECT_GE(p.x, trace.points[i - 1].x);
                }
            }
        }
        EXPECT_DOUBLE_EQ(row.traces[0].points.back().y, row.negativeY);
        EXPECT_DOUBLE_EQ(row.traces[1].points.back().y, row.zeroY);
    }
}

// Thousands of levels to a few hundred pixels: at most two points a column, and the highest
// and lowest level of each column kept, so that a one-level click shows at its full height.
TEST(TailPlot, ColumnsKeepTheirExtremes) {
    dsf::TailWaveform waveform = Waveform(1);
    std::vector<float>& before = waveform.channels[0].before;
    std::fill(before.begin(), before.end(), 0.0f);
    before[1234] = 1.0f;
    before[4321] = -1.0f;
    const TailPlot plot = LayOutTailPlot(waveform, kTexts, 300, 200);
    const ChannelRow& row = plot.rows[0];
    const std::vector<Point>& points = row.traces[0].points;
    EXPECT_LE(points.size(), 2 * static_cast<std::size_t>(plot.rowsArea.width + 1));
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
    EXPECT_DOUBLE_EQ(lowest->y, row.positiveY);
    EXPECT_DOUBLE_EQ(highest->y, row.negativeY);
    EXPECT_LT(lowest->x, highest->x);
}

// The marks at their moments: the count where the axis says 0, each boundary in view.
TEST(TailPlot, MarksAndTicksStandAtTheirMoments) {
    const dsf::TailWaveform waveform = Waveform(2);
    const TailPlot plot = LayOutTailPlot(waveform, kTexts, 900, 300);
    const double span = static_cast<double>(waveform.viewEnd - waveform.firstLevelAt);
    const auto fractionOf = [&](std::int64_t at) {
        return static_cast<double>(at - waveform.firstLevelAt) / span;
    };
    std::vector<double> boundaries;
    double count = -1;
    for (const Mark& mark : plot.marks) {
        (mark.kind == MarkKind::kSampleCount ? count : boundaries.emplace_back()) =
            Fraction(plot, mark.x);
    }
    EXPECT_NEAR(count, fractionOf(0), 1e-9);
    ASSERT_EQ(boundaries.size(), 3u);
    for (std::size_t i = 0; i < boundaries.size(); ++i) {
        EXPECT_NEAR(boundaries[i], fractionOf(waveform.blockBoundaries[i]), 1e-9);
    }

    // About one tick per 70 pixels, at whole steps, one of them 0 at the count.
    ASSERT_GE(plot.ticks.size(), 5u);
    const auto zero = std::find_if(plot.ticks.begin(), plot.ticks.end(),
                                   [](const Tick& tick) { return tick.label == "0"; });
    ASSERT_NE(zero, plot.ticks.end());
    EXPECT_NEAR(Fraction(plot, zero->x), count, 1e-9);
    EXPECT_EQ(plot.ticks.front().label, "-20");
    EXPECT_EQ(plot.ticks.back().label, "0");
    for (std::size_t i = 1; i < plot.ticks.size(); ++i) {
        EXPECT_GT(plot.ticks[i].x, plot.ticks[i - 1].x);
        EXPECT_GE(plot.ticks[i].x - plot.ticks[i - 1].x, 50);
    }
    EXPECT_EQ(plot.unit, "ms");
}

TEST(TailPlot, ShortViewGetsFractionalTicks) {
    dsf::TailWaveform waveform = Waveform(1);
    waveform.firstLevelAt = -1411;  // 0.5 ms
    waveform.channels[0].before.resize(150);
    waveform.channels[0].after.resize(150);
    waveform.viewEnd = 300;
    const TailPlot plot = LayOutTailPlot(waveform, kTexts, 800, 200);
    std::vector<std::string> labels;
    for (const Tick& tick : plot.ticks) {
        labels.push_back(tick.label);
    }
    EXPECT_NE(std::find(labels.begin(), labels.end(), "-0.4"), labels.end()) << labels.size();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "0"), labels.end());
}

// The same picture at another size: every place scales with the room the rows get.
TEST(TailPlot, ScalesToTheSizeGiven) {
    const dsf::TailWaveform waveform = Waveform(2);
    const TailPlot small = LayOutTailPlot(waveform, kTexts, 400, 300);
    const TailPlot large = LayOutTailPlot(waveform, kTexts, 1600, 900);
    EXPECT_DOUBLE_EQ(large.width, 1600);
    EXPECT_DOUBLE_EQ(large.height, 900);
    EXPECT_LE(large.rowsArea.Right(), 1600);
    EXPECT_LE(large.rowsArea.Bottom(), 900);
    ASSERT_EQ(small.marks.size(), large.marks.size());
    for (std::size_t i = 0; i < small.marks.size(); ++i) {
        EXPECT_NEAR(Fraction(small, small.marks[i].x), Fraction(large, large.marks[i].x), 1e-9);
    }
    EXPECT_GT(large.ticks.size(), small.ticks.size());
    EXPECT_GT(large.rows[0].area.height, small.rows[0].area.height);
}

TEST(TailPlot, LegendNamesBothTracesInThePaintersWords) {
    // The windows' words (window_texts.h), which this layer does not see.
    const PlotTexts japanese{"末尾の波形", "修復前", "修復後"};
    const TailPlot plot = LayOutTailPlot(Waveform(2), japanese, 800, 400);
    EXPECT_EQ(plot.title, "末尾の波形");
    ASSERT_EQ(plot.legend.size(), 2u);
    EXPECT_EQ(plot.legend[0].state, State::kBefore);
    EXPECT_EQ(plot.legend[0].label, "修復前");
    EXPECT_EQ(plot.legend[1].state, State::kAfter);
    EXPECT_EQ(plot.legend[1].label, "修復後");
    EXPECT_LT(plot.legend[0].labelAt.x, plot.legend[1].swatchFrom.x);
    for (const LegendEntry& entry : plot.legend) {
        EXPECT_LT(entry.labelAt.y, plot.rowsArea.top);
        EXPECT_LE(entry.labelAt.x, plot.width);
    }
    EXPECT_NE(ColourOf(State::kBefore), ColourOf(State::kAfter));
}

// A track without levels still gets its rows, its count mark and an axis around it.
TEST(TailPlot, NothingInViewStillDrawsTheFrame) {
    dsf::TailWaveform waveform;
    waveform.sampleRate = 2822400;
    waveform.channels.resize(2);
    waveform.firstLevelAt = 60;
    waveform.viewEnd = 0;
    const TailPlot plot = LayOutTailPlot(waveform, kTexts, 600, 300);
    ASSERT_EQ(plot.rows.size(), 2u);
    EXPECT_TRUE(plot.rows[0].traces[0].points.empty());
    ASSERT_EQ(plot.marks.size(), 1u);
    EXPECT_GE(plot.marks[0].x, plot.rowsArea.left);
    EXPECT_LE(plot.marks[0].x, plot.rowsArea.Right());
    EXPECT_FALSE(plot.ticks.empty());
}

}  // namespace
}  // namespace hushtail::plot
