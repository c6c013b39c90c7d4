#pragma once

#include <cstdint>
#include <span>

namespace picture {

// True when the data is a BMP whose headers are whole and whose pixel data,
// as the headers describe it, lies within the data. A decoder handed a cut
// BMP fills the missing rows with whatever memory held, so callers refuse
// such files instead.
bool BmpPixelsComplete(std::span<const std::uint8_t> data);

}  // namespace picture
