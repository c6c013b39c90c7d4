/*
 * Builds in memory the minimal BMP bytes that image tests need: a 14-byte file header, a 40-byte
 * info header and zeroed pixel space. Fields are written little-endian.
 */
#include "tests/support/BmpBuilder.h"

namespace testsupport {

std::vector<std::uint8_t> BmpWithInfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bits,
                                            std::uint32_t compression, std::size_t pixelBytes,
                                            std::uint32_t imageBytes) {
  std::vector<std::uint8_t> b(kBmpHeaderBytes + pixelBytes, 0);
  const auto put32 = [&b](std::size_t at, std::uint32_t v) {
    // Least significant byte first: 54 becomes 36 00 00 00.
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, kBmpHeaderBytes);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1;  // planes
  b[28] = static_cast<std::uint8_t>(bits);
  put32(30, compression);
  put32(34, imageBytes);
  return b;
}

// Rows pad to four bytes: width 5 is 15 bytes, and (15+3)/4*4 gives 16.
int Bmp24RowBytes(int width) { return (width * 3 + 3) / 4 * 4; }

}  // namespace testsupport
