// The picture of a track's end in a widget, laid out on each resize and painted from that.
#include "tail_plot_view.h"

#include <QPainter>
#include <QResizeEvent>
#include <utility>

#include "tail_plot_painter.h"

namespace hushtail::qt {

TailPlotView::TailPlotView(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted: nothing behind it need be.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TailPlotView::Show(LayOut layOut) {
    layOut_ = std::move(layOut);
    LayOutPicture();
}

void TailPlotView::LayOutPicture() {
    if (layOut_) {
        picture_ = layOut_(width(), height());
    }
    update();
}

void TailPlotView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutPicture();
}

void TailPlotView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (!layOut_) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    PaintTailPlot(painter, picture_);
}

}  // namespace hushtail::qt
