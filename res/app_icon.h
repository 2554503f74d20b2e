// The application icon, built from the PNG renderings compiled into hushtail_res.
#pragma once

#include <QIcon>

// One QIcon holding every rendered size (16, 24, 32, 48, 256 px), so each place that shows
// it picks the hand-tuned pixels instead of a scaled-down large image.
QIcon HushtailAppIcon();
