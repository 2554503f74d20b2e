// The widget the picture of a track's end is painted in: laid out again for every size it
// takes, so that the picture always fills it.
#pragma once

#include <QWidget>
#include <functional>

#include "tail_picture.h"

namespace hushtail::qt {

class TailPlotView : public QWidget {
    Q_OBJECT
  public:
    // The picture at a size in pixels.
    using LayOut = std::function<hushtail::plot::TailPlot(double width, double height)>;

    explicit TailPlotView(QWidget* parent = nullptr);

    // The picture from now on, laid out for the widget's size now and at every change of it.
    void Show(LayOut layOut);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void LayOutPicture();

    LayOut layOut_;
    hushtail::plot::TailPlot picture_;
};

}  // namespace hushtail::qt
