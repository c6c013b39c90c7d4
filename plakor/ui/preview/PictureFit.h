#pragma once

#include <QRect>
#include <QSize>

// Where a picture of `picture` size is drawn in the drawing area `area`:
// shrunk to fit with its aspect ratio when it is wider or taller than the
// area (sizes truncated toward zero), otherwise unscaled at the top-left
// corner; never enlarged. An area without width counts as no area.
QRect FitPicture(QSize picture, QRect area);
