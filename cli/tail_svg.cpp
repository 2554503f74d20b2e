/*
 * Turns a laid-out plot into the text of one SVG document, gluing formatted fragments together.
 * The lowest helpers each format a value or one element, the group builders join those elements,
 * and TailSvg lines the groups up. SVG paints in document order, so the order of the appends
 * decides what covers what. Labels and titles pass through XmlText, but the extra attributes
 * handed over as "more" are pasted in raw, so they must be well-formed and start with a space.
 */
#include "tail_svg.h"

#include <fmt/format.h>

#include <optional>

#include "terminal_text.h"

namespace hushtail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The colour is packed as 0xRRGGBB. Padding to six digits keeps leading zeros, so 0x0000FF gives
// #0000ff and not #ff.
std::string Colour(std::uint32_t rgb) {
    return fmt::format("#{:06x}", rgb);
}

// Without the L option fmt ignores the locale, so 12.5 gives 12.50 everywhere; a decimal comma
// would break the points list, where commas part x from y.
std::string Number(double value) {
    return fmt::format("{:.2f}", value);
}

std::string Line(const plot::Point& from, const plot::Point& to, std::uint32_t colour,
                 std::string_view more = {}) {
    return fmt::format("<line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\"{}/>\n",
                       Number(from.x), Number(from.y), Number(to.x), Number(to.y), Colour(colour),
                       more);
}

std::string Text(const plot::Point& at, std::string_view text, std::string_view more = {}) {
    return fmt::format("<text x=\"{}\" y=\"{}\"{}>{}</text>\n", Number(at.x), Number(at.y), more,
                       XmlText(text));
}

std::string_view StateClass(plot::State state) {
    return state == plot::State::kBefore ? "before" : "after";
}

std::string Polyline(const plot::Trace& trace) {
    std::string points;
    for (const plot::Point& point : trace.points) {
        // A space goes before each point but the first: (1, 2) and (3, 4) give "1.00,2.00
        // 3.00,4.00".
        if (!points.empty()) {
            points += ' ';
        }
        points += Number(point.x) + ',' + Number(point.y);
    }
    return fmt::format(
        "<polyline class=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" "
        "stroke-linejoin=\"round\" points=\"{}\"/>\n",
        StateClass(trace.state), Colour(plot::ColourOf(trace.state)), plot::kTraceWidth, points);
}

std::string Row(const plot::ChannelRow& row) {
    // The label stands inside a quoted attribute here, which is why XmlText must escape the double
    // quote too.
    std::string svg = fmt::format("<g class=\"channel\" data-label=\"{}\">\n", XmlText(row.label));
    svg += Text(row.labelAt, row.label, " font-weight=\"bold\"");
    // The guides come before the traces, so that the curves are painted over them.
    for (const double y : {row.positiveY, row.zeroY, row.negativeY}) {
        svg += Line({row.area.left, y}, {row.area.Right(), y}, plot::kGuideColour);
    }
    for (const plot::Trace& trace : row.traces) {
        svg += Polyline(trace);
    }
    return svg + "</g>\n";
}

std::string Marks(const plot::TailPlot& plot) {
    std::string svg = "<g class=\"marks\">\n";
    for (const plot::Mark& mark : plot.marks) {
        // Each mark runs the full height of the rows area, so one line crosses every channel.
        const plot::Point top{mark.x, plot.rowsArea.top};
        const plot::Point bottom{mark.x, plot.rowsArea.Bottom()};
        // Any kind other than kSampleCount is drawn as a dashed block boundary, so a new kind
        // needs its own case here.
        svg += mark.kind == plot::MarkKind::kSampleCount
                   ? Line(top, bottom, plot::kCountMarkColour, " class=\"sample-count\"")
                   : Line(top, bottom, plot::kBlockMarkColour,
                          " class=\"block-boundary\" stroke-dasharray=\"4 3\"");
    }
    return svg + "</g>\n";
}

std::string Axis(const plot::TailPlot& plot) {
    std::string svg = "<g class=\"axis\">\n";
    svg += Line({plot.rowsArea.left, plot.axisY}, {plot.rowsArea.Right(), plot.axisY},
                plot::kAxisColour);
    for (const plot::Tick& tick : plot.ticks) {
        // SVG's y grows downwards, so adding the length makes a tick hang below the axis.
        svg +=
            Line({tick.x, plot.axisY}, {tick.x, plot.axisY + plot.tickLength}, plot::kAxisColour);
        svg += Text({tick.x, plot.tickLabelY}, tick.label, " text-anchor=\"middle\"");
    }
    svg += Text(plot.unitAt, plot.unit);
    return svg + "</g>\n";
}

std::string Legend(const plot::TailPlot& plot) {
    std::string svg = "<g class=\"legend\">\n";
    for (const plot::LegendEntry& entry : plot.legend) {
        svg += Line(entry.swatchFrom, entry.swatchTo, plot::ColourOf(entry.state),
                    " stroke-width=\"2\"");
        svg += Text(entry.labelAt, entry.label);
    }
    return svg + "</g>\n";
}

}  // namespace

std::string XmlText(std::string_view text) {
    std::string xml;
    while (!text.empty()) {
        const std::optional<Utf8Character> character = FirstCharacter(text);
        // A byte that starts no well-formed sequence is taken alone, so the loop always moves on
        // and the next byte is read afresh: "a", 0xFF, "<" becomes "a", U+FFFD, "&lt;".
        const std::size_t size = character ? character->size : 1;
        const char32_t c = character ? character->codePoint : U'\uFFFD';
        switch (c) {
            case U'&':
                xml += "&amp;";
                break;
            case U'<':
                xml += "&lt;";
                break;
            case U'>':
                xml += "&gt;";
                break;
            case U'"':
                xml += "&quot;";
                break;
            default:
                // XML 1.0 takes no control character but tab and the line ends.
                if (!character || (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') ||
                    (c >= 0x7F && c < 0xA0)) {
                    xml += kReplacement;
                } else {
                    xml += text.substr(0, size);
                }
        }
        text.remove_prefix(size);
    }
    return xml;
}

std::string TailSvg(const plot::TailPlot& plot) {
    // The numbered fields let width and height serve the size, the viewBox and the background, so
    // one layout unit is one SVG unit. The white rectangle must come first, or it would cover the
    // drawing.
    std::string svg = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" "
        "viewBox=\"0 0 {0} {1}\" font-family=\"sans-serif\" font-size=\"{2}\">\n"
        "<title>{3}</title>\n"
        "<rect width=\"{0}\" height=\"{1}\" fill=\"#ffffff\"/>\n",
        Number(plot.width), Number(plot.height), plot::kTextSize, XmlText(plot.title));
    svg += Text(plot.titleAt, plot.title, " font-size=\"14\"");
    svg += Legend(plot);
    // Under the traces, which they cross.
    svg += Marks(plot);
    for (const plot::ChannelRow& row : plot.rows) {
        svg += Row(row);
    }
    svg += Axis(plot);
    return svg + "</svg>\n";
}

}  // namespace hushtail
