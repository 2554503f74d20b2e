// The picture of a track's end painted with QPainter, as the desktop layer laid it out: Qt
// adds nothing to it but its own font's measure of a centred label.
#pragma once

#include "tail_picture.h"

class QPainter;

namespace hushtail::qt {

// Paints plot with its top left corner at the painter's origin, over a white ground.
void PaintTailPlot(QPainter& painter, const hushtail::plot::TailPlot& plot);

}  // namespace hushtail::qt
