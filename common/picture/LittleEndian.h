#pragma once

// Little-endian fields of the picture formats; private to this library.

#include <cstddef>
#include <cstdint>
#include <span>

namespace picture {

// The caller has checked that the field lies within `data`.
inline std::uint16_t Le16(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

inline std::uint32_t Le32(std::span<const std::uint8_t> data, std::size_t at) {
  return Le16(data, at) | (std::uint32_t{Le16(data, at + 2)} << 16);
}

}  // namespace picture
