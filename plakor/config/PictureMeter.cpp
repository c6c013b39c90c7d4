#include "plakor/config/PictureMeter.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>

#include "common/picture/BmpLayout.h"

namespace plakor {

bool MeasurePictureBytes(std::span<const std::uint8_t> bytes, PictureSize& size) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  int width = 0;
  int height = 0;
  int components = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                            &components) == 0) {
    return false;
  }
  size.width = width;
  size.height = height;
  // The image library hands a top-down BMP's stored height back negative;
  // the picture is as tall as its bottom-up copy.
  if (const auto bmp = picture::ReadBmpExtent(bytes)) {
    size.width = static_cast<int>(std::min<std::uint32_t>(bmp->width, INT_MAX));
    size.height = static_cast<int>(std::min<std::uint32_t>(bmp->height, INT_MAX));
  }
  return true;
}

}  // namespace plakor
