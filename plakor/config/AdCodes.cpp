/*
 * Maps a picture path to its pic_type by the path's case-sensitive ending; every ending that is
 * not matched falls back to GIF.
 */
#include "plakor/config/AdCodes.h"

namespace plakor {

PictureType PictureTypeOf(std::string_view path) {
  if (path.ends_with("jpg") || path.ends_with("JPG") || path.ends_with("JPEG") ||
      path.ends_with("jpeg")) {
    return PictureType::kJpeg;
  }
  if (path.ends_with("BMP") || path.ends_with("bmp")) return PictureType::kBmp;
  return PictureType::kGif;
}

}  // namespace plakor
