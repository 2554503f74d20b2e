// Every part of the picture of a track's end in the order the SVG writer draws it, so that
// both pictures cover the same way: the traces over the marks, the after trace over the before.
#include "tail_plot_painter.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "wide_text.h"

namespace hushtail::win32 {
namespace {

namespace plot = hushtail::plot;

constexpr int kTitleSize = 14;
constexpr int kSwatchWidth = 2;
// Lengths along the dashed line: 4 units drawn, then 3 left open, repeated.
constexpr DWORD kDash[] = {4, 3};

// The colour comes in as 0xRRGGBB, but a COLORREF has red in its lowest byte: 0x336699 becomes
// 0x00996633.
COLORREF Colour(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Rounds to the nearest pixel, halves away from zero: 10.4 gives 10 and 10.5 gives 11.
int Pixel(double at) {
    return static_cast<int>(std::lround(at));
}

// A GDI object selected into a device context for a scope, and deleted after it.
class Selected {
  public:
    // Takes ownership of object, so it must be one made for this use, not a stock or shared one.
    // The old object goes back before the deletion, because GDI does not delete a pen or font that
    // is still selected.
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(::SelectObject(dc, object)) {}
    ~Selected() {
        ::SelectObject(dc_, old_);
        ::DeleteObject(object_);
    }
    // A copy would restore and delete the same object twice.
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

  private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

void Line(HDC dc, const plot::Point& from, const plot::Point& to, std::uint32_t colour,
          int width = 1) {
    // LineTo leaves out its end point: with a pen one pixel wide, a line from x = 10 to x = 20
    // colours 10 to 19.
    const Selected pen(dc, ::CreatePen(PS_SOLID, width, Colour(colour)));
    ::MoveToEx(dc, Pixel(from.x), Pixel(from.y), nullptr);
    ::LineTo(dc, Pixel(to.x), Pixel(to.y));
}

HFONT Font(const std::wstring& face, int pixels, bool bold = false) {
    // The minus sign asks for the height of the characters themselves; a positive number would
    // mean the whole cell, with its internal leading, and give smaller letters.
    return ::CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, face.c_str());
}

// Text whose reference point is at, on its baseline: its left end, or its middle.
void Text(HDC dc, const plot::Point& at, const std::string& utf8, UINT align = TA_LEFT) {
    // TextOutW counts UTF-16 units, so the length is taken after the conversion: 末尾 is 6 bytes in
    // UTF-8 but 2 units here.
    const std::wstring text = Wide(utf8);
    ::SetTextAlign(dc, align | TA_BASELINE);
    ::TextOutW(dc, Pixel(at.x), Pixel(at.y), text.c_str(), static_cast<int>(text.size()));
}

void Marks(HDC dc, const plot::TailPlot& picture) {
    LOGBRUSH dashed{BS_SOLID, Colour(plot::kBlockMarkColour), 0};
    for (const plot::Mark& mark : picture.marks) {
        const plot::Point top{mark.x, picture.rowsArea.top};
        const plot::Point bottom{mark.x, picture.rowsArea.Bottom()};
        if (mark.kind == plot::MarkKind::kSampleCount) {
            Line(dc, top, bottom, plot::kCountMarkColour);
            continue;
        }
        // A cosmetic pen has to be 1 wide with a solid brush. It is made anew for each dashed
        // mark, since Selected deletes it at the end of the round.
        const Selected pen(dc, ::ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &dashed,
                                              static_cast<DWORD>(std::size(kDash)), kDash));
        ::MoveToEx(dc, Pixel(top.x), Pixel(top.y), nullptr);
        ::LineTo(dc, Pixel(bottom.x), Pixel(bottom.y));
    }
}

void Row(HDC dc, const plot::ChannelRow& row, const std::wstring& face) {
    {
        // The bold font is needed for the label only, so its scope ends before the lines are
        // drawn.
        const Selected font(dc, Font(face, static_cast<int>(plot::kTextSize), true));
        Text(dc, row.labelAt, row.label);
    }
    // The three guides come before the traces, which are drawn over them.
    for (const double y : {row.positiveY, row.zeroY, row.negativeY}) {
        Line(dc, {row.area.left, y}, {row.area.Right(), y}, plot::kGuideColour);
    }
    for (const plot::Trace& trace : row.traces) {
        // Polyline wants whole pixels in one array. A trace with fewer than two points makes it
        // fail and draws nothing.
        std::vector<POINT> points;
        points.reserve(trace.points.size());
        for (const plot::Point& point : trace.points) {
            points.push_back({Pixel(point.x), Pixel(point.y)});
        }
        const Selected pen(dc, ::CreatePen(PS_SOLID, static_cast<int>(plot::kTraceWidth),
                                           Colour(plot::ColourOf(trace.state))));
        ::Polyline(dc, points.data(), static_cast<int>(points.size()));
    }
}

void Axis(HDC dc, const plot::TailPlot& picture, const std::wstring& face) {
    Line(dc, {picture.rowsArea.left, picture.axisY}, {picture.rowsArea.Right(), picture.axisY},
         plot::kAxisColour);
    const Selected font(dc, Font(face, static_cast<int>(plot::kTextSize)));
    for (const plot::Tick& tick : picture.ticks) {
        Line(dc, {tick.x, picture.axisY}, {tick.x, picture.axisY + picture.tickLength},
             plot::kAxisColour);
        // Centred on the tick. Text sets the alignment at every call, so the unit after the loop
        // is back to starting at its left end.
        Text(dc, {tick.x, picture.tickLabelY}, tick.label, TA_CENTER);
    }
    Text(dc, picture.unitAt, picture.unit);
}

void Legend(HDC dc, const plot::TailPlot& picture, const std::wstring& face) {
    const Selected font(dc, Font(face, static_cast<int>(plot::kTextSize)));
    for (const plot::LegendEntry& entry : picture.legend) {
        // The swatch takes its colour from the same function as the traces in Row, so the two
        // agree for each state.
        Line(dc, entry.swatchFrom, entry.swatchTo, plot::ColourOf(entry.state), kSwatchWidth);
        Text(dc, entry.labelAt, entry.label);
    }
}

}  // namespace

void PaintTailPlot(HDC dc, const plot::TailPlot& picture, const std::wstring& fontFace) {
    // Background mode, text colour and alignment are changed below; the saved state gives the
    // caller's context back as it was, which matters for one handed in by WM_PRINTCLIENT.
    const int saved = ::SaveDC(dc);
    const RECT all{0, 0, Pixel(picture.width), Pixel(picture.height)};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    {
        const Selected font(dc, Font(fontFace, kTitleSize));
        Text(dc, picture.titleAt, picture.title);
    }
    Legend(dc, picture, fontFace);
    Marks(dc, picture);
    for (const plot::ChannelRow& row : picture.rows) {
        Row(dc, row, fontFace);
    }
    Axis(dc, picture, fontFace);
    ::RestoreDC(dc, saved);
}

}  // namespace hushtail::win32
