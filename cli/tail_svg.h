// The picture of a track's end as a self-contained SVG document: the shared layer's layout
// of it (tail_picture.h), drawn in lines, polylines and texts, with nothing it links to.
#pragma once

#include <string>
#include <string_view>

#include "tail_picture.h"

namespace hushtail {

// The document. Each row is a group of class "channel" holding its label, its guides and a
// polyline of class "before" and one of class "after"; the marks are lines of class
// "sample-count" and "block-boundary".
std::string TailSvg(const plot::TailPlot& plot);

// Text as the content of an XML element or attribute: the markup characters as entities, and
// what XML cannot hold (bytes that are not UTF-8, control characters) as U+FFFD, since a file
// name may hold any of them.
std::string XmlText(std::string_view text);

}  // namespace hushtail
