#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace picture {

// True when the data is a BMP whose headers are whole and whose pixel data,
// as the headers describe it, lies within the data. A decoder handed a cut
// BMP fills the missing rows with whatever memory held, so callers refuse
// such files instead.
bool BmpPixelsComplete(std::span<const std::uint8_t> data);

// A BMP's size in pixels as it is shown. The info header stores a negative
// height for rows kept top-down; the picture is as tall either way.
struct BmpExtent {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bitsPerPixel = 0;
};
// None when the data does not begin with whole BMP headers.
std::optional<BmpExtent> ReadBmpExtent(std::span<const std::uint8_t> data);

}  // namespace picture
