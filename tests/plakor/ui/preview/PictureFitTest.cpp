/*
 * Checks that FitPicture shrinks a picture to fit the area while keeping its shape, never enlarges
 * it, and places it at the origin.
 */
#include "plakor/ui/preview/PictureFit.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureFit, ShrinksLargePicturesAndNeverEnlarges) {
  struct Case {
    const char* name;
    QSize picture;
    QRect area;
    QRect drawn;
  };
  const QRect area(0, 0, 300, 200);
  // Sizes truncate. 1000 x 333 scaled by 0.3 is 99.9 high, drawn as 99; 150 x 201 scaled by
  // 200/201 is 149.25 wide, drawn as 149. A default QRect leaves the picture unscaled, while an
  // area of zero height draws nothing.
  const Case cases[] = {
      {"wide picture fills the width", {600, 300}, area, {0, 0, 300, 150}},
      {"tall picture fills the height", {200, 400}, area, {0, 0, 100, 200}},
      {"small picture unscaled at the corner", {100, 100}, area, {0, 0, 100, 100}},
      {"exact fit unscaled", {300, 200}, area, {0, 0, 300, 200}},
      {"one side too large", {301, 10}, area, {0, 0, 300, 9}},
      {"sizes truncate toward zero", {1000, 333}, area, {0, 0, 300, 99}},
      {"taller by one pixel", {150, 201}, area, {0, 0, 149, 200}},
      {"no drawing area: unscaled", {600, 300}, QRect(), {0, 0, 600, 300}},
      {"area without height: nothing", {600, 300}, QRect(0, 0, 300, 0), {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitPicture(c.picture, c.area), c.drawn);
  }
}

}  // namespace
