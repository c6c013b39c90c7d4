/*
 * Checks the CRC-32/MPEG-2 routine against fixed check values, and checks that AppendSectionCrc
 * writes the CRC after a section in big-endian order so that the CRC over the whole buffer comes
 * out as zero.
 */
#include "ts/Crc32Mpeg2.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ts {
namespace {

// Copies the characters of `text` byte for byte, so an embedded NUL counts as one input byte.
std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Crc32Mpeg2, KnownValues) {
  struct Case {
    std::string_view input;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"", 0xFFFFFFFFu},           // the initial register, untouched
      {"123456789", 0x0376E6E7u},  // the CRC-32/MPEG-2 check value
      {std::string_view("\x00", 1), 0x4E08BFB4u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeCrc32Mpeg2(BytesOf(c.input)), c.crc) << "input '" << c.input << "'";
  }
}

TEST(Crc32Mpeg2, AppendedCrcIsBigEndianAndMakesTheWholeZero) {
  std::vector<std::uint8_t> buffer = BytesOf("123456789");
  // Makes room for the kCrcBytes that AppendSectionCrc fills in at offsets 9 to 12, after the nine
  // text bytes.
  buffer.resize(buffer.size() + kCrcBytes);
  // The 9 is the length covered by the CRC, and the return value of 13 is the offset just past the
  // written CRC.
  EXPECT_EQ(AppendSectionCrc(buffer, 9), 13u);
  EXPECT_EQ(buffer[9], 0x03);
  EXPECT_EQ(buffer[10], 0x76);
  EXPECT_EQ(buffer[11], 0xE6);
  EXPECT_EQ(buffer[12], 0xE7);
  // This CRC has no final XOR, so running it over data followed by its own big-endian CRC leaves
  // the register at zero.
  EXPECT_EQ(ComputeCrc32Mpeg2(buffer), 0u);
}

}  // namespace
}  // namespace ts
