#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace stbmon {

// The attribute elements of an ad table's section 0, as received. Texts stay
// bytes; they are decoded only for display.
struct AdAttributes {
  std::optional<std::uint16_t> adCount;      // 0xB1, table 0 only
  std::optional<std::uint16_t> stbType;      // 0xB2: 0 HD, 1 SD, 2 both
  std::optional<std::uint16_t> pictureType;  // 0xA1: 0 JPEG, 1 GIF, 2 BMP
  std::optional<std::vector<std::uint16_t>> channelPositions;  // 0xA2
  std::optional<std::uint16_t> posX;         // 0xA3
  std::optional<std::uint16_t> posY;
  std::optional<std::uint16_t> adType;       // 0xA4
  std::optional<std::vector<std::uint8_t>> text1;  // 0xA5
  std::optional<std::vector<std::uint8_t>> text2;  // 0xA6
  std::optional<std::uint32_t> duration;     // 0xA7, seconds
  std::optional<std::uint16_t> width;        // 0xA8
  std::optional<std::uint16_t> height;
};

}  // namespace stbmon
