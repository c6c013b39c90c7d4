/*
 * Checks ResolvePicturePath: a relative picture path is joined to the data folder with one slash
 * even when the folder ends in "/", an absolute path is kept as written, an empty path stays
 * empty, and an empty folder leaves the path unchanged.
 */
#include "plakor/config/PicturePath.h"

#include <gtest/gtest.h>

namespace plakor {
namespace {

TEST(PicturePathTest, RelativePathsStartInTheDataFolder) {
  struct Row {
    const char* folder;
    const char* path;
    const char* resolved;
  };
  const Row rows[] = {
      {"/srv/ads", "a1.bmp", "/srv/ads/a1.bmp"},
      {"/srv/ads/", "a1.bmp", "/srv/ads/a1.bmp"},
      {"/srv/ads", "pics/a1.bmp", "/srv/ads/pics/a1.bmp"},
      {"/srv/ads", "/elsewhere/a1.bmp", "/elsewhere/a1.bmp"},  // absolute: as written
      {"/srv/ads", "", ""},                                    // no file named: nothing to resolve
      {"", "a1.bmp", "a1.bmp"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ResolvePicturePath(row.folder, row.path), row.resolved) << row.folder << " + " << row.path;
  }
}

}  // namespace
}  // namespace plakor
