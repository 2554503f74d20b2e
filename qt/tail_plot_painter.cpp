// Every part of the picture of a track's end in the order the SVG writer draws it, so that
// both pictures cover the same way: the traces over the marks, the after trace over the before.
#include "tail_plot_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>

namespace hushtail::qt {
namespace {

namespace plot = hushtail::plot;

constexpr int kTitleSize = 14;
constexpr double kSwatchWidth = 2;

QColor Colour(std::uint32_t rgb) {
    return QColor(static_cast<QRgb>(rgb));
}

QPointF At(const plot::Point& point) {
    return {point.x, point.y};
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

void Line(QPainter& painter, const plot::Point& from, const plot::Point& to, std::uint32_t colour,
          double width = 1) {
    painter.setPen(QPen(Colour(colour), width));
    painter.drawLine(At(from), At(to));
}

QFont Font(const QPainter& painter, int pixels, bool bold = false) {
    QFont font = painter.font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void Marks(QPainter& painter, const plot::TailPlot& picture) {
    for (const plot::Mark& mark : picture.marks) {
        const plot::Point top{mark.x, picture.rowsArea.top};
        const plot::Point bottom{mark.x, picture.rowsArea.Bottom()};
        if (mark.kind == plot::MarkKind::kSampleCount) {
            Line(painter, top, bottom, plot::kCountMarkColour);
            continue;
        }
        QPen dashed(Colour(plot::kBlockMarkColour), 1);
        dashed.setDashPattern(QList<qreal>{4, 3});
        painter.setPen(dashed);
        painter.drawLine(At(top), At(bottom));
    }
}

void Row(QPainter& painter, const plot::ChannelRow& row) {
    painter.setFont(Font(painter, static_cast<int>(plot::kTextSize), true));
    painter.setPen(Qt::black);
    painter.drawText(At(row.labelAt), Text(row.label));
    for (const double y : {row.positiveY, row.zeroY, row.negativeY}) {
        Line(painter, {row.area.left, y}, {row.area.Right(), y}, plot::kGuideColour);
    }
    for (const plot::Trace& trace : row.traces) {
        QPolygonF points;
        points.reserve(static_cast<qsizetype>(trace.points.size()));
        for (const plot::Point& point : trace.points) {
            points << At(point);
        }
        QPen pen(Colour(plot::ColourOf(trace.state)), plot::kTraceWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPolyline(points);
    }
}

void Axis(QPainter& painter, const plot::TailPlot& picture) {
    Line(painter, {picture.rowsArea.left, picture.axisY}, {picture.rowsArea.Right(), picture.axisY},
         plot::kAxisColour);
    painter.setFont(Font(painter, static_cast<int>(plot::kTextSize)));
    const QFontMetricsF metrics(painter.font());
    for (const plot::Tick& tick : picture.ticks) {
        Line(painter, {tick.x, picture.axisY}, {tick.x, picture.axisY + picture.tickLength},
             plot::kAxisColour);
        const QString label = Text(tick.label);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(tick.x - metrics.horizontalAdvance(label) / 2, picture.tickLabelY),
                         label);
    }
    painter.setPen(Qt::black);
    painter.drawText(At(picture.unitAt), Text(picture.unit));
}

void Legend(QPainter& painter, const plot::TailPlot& picture) {
    painter.setFont(Font(painter, static_cast<int>(plot::kTextSize)));
    for (const plot::LegendEntry& entry : picture.legend) {
        Line(painter, entry.swatchFrom, entry.swatchTo, plot::ColourOf(entry.state), kSwatchWidth);
        painter.setPen(Qt::black);
        painter.drawText(At(entry.labelAt), Text(entry.label));
    }
}

}  // namespace

void PaintTailPlot(QPainter& painter, const plot::TailPlot& picture) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, picture.width, picture.height), Qt::white);
    painter.setFont(Font(painter, kTitleSize));
    painter.setPen(Qt::black);
    painter.drawText(At(picture.titleAt), Text(picture.title));
    Legend(painter, picture);
    Marks(painter, picture);
    for (const plot::ChannelRow& row : picture.rows) {
        Row(painter, row);
    }
    Axis(painter, picture);
    painter.restore();
}

}  // namespace hushtail::qt
