// The picture of a track's end painted with GDI, as the desktop layer laid it out: GDI adds
// nothing to it but its own font's measure of a centred label.
#pragma once

#include <string>

#include "tail_picture.h"
#include "windows_api.h"

namespace hushtail::win32 {

// Paints plot with its top left corner at the device context's origin, over a white ground,
// its texts in fontFace.
void PaintTailPlot(HDC dc, const hushtail::plot::TailPlot& plot, const std::wstring& fontFace);

}  // namespace hushtail::win32
