/*
 * Checks BmpPixelsComplete, which decides whether a BMP's pixel rows fit inside its bytes, and
 * ReadBmpExtent, which reads width and height. Both must refuse non-BMP data and cut headers, and
 * both must accept the old 12-byte OS/2 header as well as the info header.
 */
#include "common/picture/BmpLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/BmpBuilder.h"

namespace picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v little-endian into four bytes at 'at', which is how BMP stores its 32-bit fields.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

using testsupport::BmpWithInfoHeader;

TEST(BmpLayout, PixelsMustLieWithinTheData) {
  // With 8 bits per pixel a 2-pixel row is 2 bytes, padded to 4, so two rows need exactly the 8
  // bytes after the 26-byte header.
  Bytes core(26 + 8, 0);  // OS/2 header, 2 x 2 at 8 bits: rows of 4 bytes
  core[0] = 'B', core[1] = 'M', core[10] = 26, core[14] = 12, core[18] = 2, core[20] = 2, core[24] = 8;
  struct Case {
    const char* name;
    Bytes bytes;
    bool complete;
  };
  // Rows pad to four bytes. At 24 bits, 2 pixels are 6 bytes, padded to 8, so 2 rows need 16 bytes
  // and 15 is short. At 1 bit, 33 pixels are 5 bytes, padded to 8, so 3 rows need 24. A run-length
  // picture is held to its stated size instead, and huge dimensions must be refused rather than
  // wrap around.
  const Case cases[] = {
      {"2 x 2 at 24 bits, rows padded to 8", BmpWithInfoHeader(2, 2, 24, 0, 16), true},
      {"one byte short", BmpWithInfoHeader(2, 2, 24, 0, 15), false},
      {"header only", BmpWithInfoHeader(2, 2, 24, 0, 0), false},
      {"top-down rows", BmpWithInfoHeader(2, -2, 24, 0, 16), true},
      {"1 bit per pixel, 33 wide: 8-byte rows", BmpWithInfoHeader(33, 3, 1, 0, 24), true},
      {"bit fields at 32 bits", BmpWithInfoHeader(3, 3, 32, 3, 36), true},
      {"huge claims", BmpWithInfoHeader(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 16), false},
      {"run-length with its stated size", BmpWithInfoHeader(100, 100, 8, 1, 10, 10), true},
      {"run-length stating more than there is", BmpWithInfoHeader(100, 100, 8, 1, 10, 11), false},
      {"old OS/2 header", core, true},
      {"not a BMP", Bytes{'P', 'K', 3, 4}, false},
      {"empty", Bytes{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BmpPixelsComplete(c.bytes), c.complete);
  }
  Bytes cutHeader = BmpWithInfoHeader(2, 2, 24, 0, 16);
  // Cutting the data to 30 bytes ends it inside the info header.
  cutHeader.resize(30);
  EXPECT_FALSE(BmpPixelsComplete(cutHeader));
  Bytes pixelsBeyond = BmpWithInfoHeader(2, 2, 24, 0, 16);
  // Moves the pixel offset at byte 10 to 1000, beyond the end of the data.
  Put32(pixelsBeyond, 10, 1000);
  EXPECT_FALSE(BmpPixelsComplete(pixelsBeyond));
}

TEST(BmpLayout, ExtentIsThePicturesSizeWhicheverWayItsRowsRun) {
  Bytes core(26 + 8, 0);
  core[0] = 'B', core[1] = 'M', core[10] = 26, core[14] = 12, core[18] = 2, core[20] = 3, core[24] = 8;
  const Bytes whole = BmpWithInfoHeader(3, 3, 24, 0, 0);
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<std::uint32_t> width, height;
  };
  // A negative height means rows run top-down, and the extent gives its magnitude. INT32_MIN must
  // come back as 0x80000000 without its negation overflowing.
  const Case cases[] = {
      {"bottom-up 300 x 200", BmpWithInfoHeader(300, 200, 24, 0, 0), 300, 200},
      {"top-down 300 x 200", BmpWithInfoHeader(300, -200, 24, 0, 0), 300, 200},
      {"top-down 1 row", BmpWithInfoHeader(5, -1, 24, 0, 0), 5, 1},
      {"the most negative height", BmpWithInfoHeader(1, INT32_MIN, 24, 0, 0), 1, 0x80000000u},
      {"old OS/2 header", core, 2, 3},
      {"not a BMP", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt, std::nullopt},
      {"header cut", Bytes(whole.begin(), whole.begin() + 30), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto extent = ReadBmpExtent(c.bytes);
    ASSERT_EQ(extent.has_value(), c.width.has_value());
    if (!extent) continue;
    EXPECT_EQ(extent->width, *c.width);
    EXPECT_EQ(extent->height, *c.height);
  }
}

}  // namespace
}  // namespace picture
