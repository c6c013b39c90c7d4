/*
 * Finds the target rectangle for a picture in an area, shrinking it with its aspect ratio only
 * when a side overflows.
 */
#include "plakor/ui/preview/PictureFit.h"

QRect FitPicture(QSize picture, QRect area) {
  const int areaWidth = area.width();
  const int areaHeight = area.height();
  const bool tooLarge = picture.width() > areaWidth || picture.height() > areaHeight;
  // A picture that fits, an empty picture, or an area without width is placed unscaled at (0,0),
  // not at the area's corner.
  if (areaWidth <= 0 || !tooLarge || picture.isEmpty()) return QRect(QPoint(0, 0), picture);
  if (areaHeight <= 0) return QRect(area.topLeft(), QSize(0, 0));

  const double width = picture.width();
  const double height = picture.height();
  // For example, 400x200 into 100x100 overflows 4 times in width and 2 in height, so the width
  // sets the scale and the result is 100x50.
  const double aspect = width / height;
  // Whichever side overflows more sets the scale; casts truncate toward zero.
  if (height / areaHeight < width / areaWidth)
    return QRect(area.topLeft(), QSize(areaWidth, static_cast<int>(areaWidth / aspect)));
  return QRect(area.topLeft(), QSize(static_cast<int>(aspect * areaHeight), areaHeight));
}
