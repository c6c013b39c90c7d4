/*
 * Tests BmpPixelsComplete, which decides whether a BMP's bytes reach as far as its header says the
 * pixels do. Bmp builds a file with the 54-byte file and info header, writes little-endian fields
 * through Put32, and appends a chosen number of pixel bytes. The cases vary size, row padding,
 * top-down height, bit depth, compression and header kind.
 */
#include "picture/BmpLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A BMP with the 40-byte info header and `pixelBytes` bytes after it.
Bytes Bmp(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
          std::size_t pixelBytes, std::uint32_t imageBytes = 0) {
  Bytes b(54 + pixelBytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  Put32(b, 22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<std::uint8_t>(bits);
  Put32(b, 30, compression);
  Put32(b, 34, imageBytes);
  return b;
}

TEST(BmpLayout, PixelsMustLieWithinTheData) {
  // The 12-byte core header puts pixels at offset 26; 2 pixels of 8 bits make 2 bytes, padded to
  // 4, so two rows need 8 bytes.
  Bytes core(26 + 8, 0);  // OS/2 header, 2 x 2 at 8 bits: rows of 4 bytes
  core[0] = 'B', core[1] = 'M', core[10] = 26, core[14] = 12, core[18] = 2, core[20] = 2, core[24] = 8;
  struct Case {
    const char* name;
    Bytes bytes;
    bool complete;
  };
  // Rows are padded to 4 bytes: 2 pixels of 24 bits are 6 bytes, padded to 8, so two rows need 16
  // and 15 falls short; 33 one-bit pixels are 5 bytes, padded to 8, so three rows need 24.
  const Case cases[] = {
      {"2 x 2 at 24 bits, rows padded to 8", Bmp(2, 2, 24, 0, 16), true},
      {"one byte short", Bmp(2, 2, 24, 0, 15), false},
      {"header only", Bmp(2, 2, 24, 0, 0), false},
      {"top-down rows", Bmp(2, -2, 24, 0, 16), true},
      {"1 bit per pixel, 33 wide: 8-byte rows", Bmp(33, 3, 1, 0, 24), true},
      {"bit fields at 32 bits", Bmp(3, 3, 32, 3, 36), true},
      {"huge claims", Bmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 16), false},
      {"run-length with its stated size", Bmp(100, 100, 8, 1, 10, 10), true},
      {"run-length stating more than there is", Bmp(100, 100, 8, 1, 10, 11), false},
      {"old OS/2 header", core, true},
      {"not a BMP", Bytes{'P', 'K', 3, 4}, false},
      {"empty", Bytes{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BmpPixelsComplete(c.bytes), c.complete);
  }
  Bytes cutHeader = Bmp(2, 2, 24, 0, 16);
  // Cut to 30 bytes, inside the info header, so the fields after it cannot be read.
  cutHeader.resize(30);
  EXPECT_FALSE(BmpPixelsComplete(cutHeader));
  Bytes pixelsBeyond = Bmp(2, 2, 24, 0, 16);
  // A pixel offset of 1000 lies beyond the 70-byte file.
  Put32(pixelsBeyond, 10, 1000);
  EXPECT_FALSE(BmpPixelsComplete(pixelsBeyond));
}

}  // namespace
}  // namespace picture
