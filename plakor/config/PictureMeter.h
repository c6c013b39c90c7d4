#pragma once

#include <cstdint>
#include <span>

namespace plakor {

// A picture's pixel size, as the engine puts it in the ad's section and the
// editor shows it.
struct PictureSize {
  int width = 0;
  int height = 0;
};

// Pixel size of a JPEG, GIF or BMP (any format the image library knows)
// from its bytes; false when it cannot be decoded.
bool MeasurePictureBytes(std::span<const std::uint8_t> bytes, PictureSize& size);

}  // namespace plakor
