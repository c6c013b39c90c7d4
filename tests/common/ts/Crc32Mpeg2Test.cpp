/*
 * Tests the CRC-32/MPEG-2 routines. The tests cover known values, and the big-endian CRC that
 * AppendSectionCrc writes after a section. They also cover Crc32Mpeg2AfterByteChange, which
 * updates a CRC for one changed byte and must match a full recomputation. The fast forms
 * SlicedBy16 and Carryless, and ComputeCrc32Mpeg2 itself, are compared with crc_forms::Bytewise
 * over many lengths, start alignments and uniform fills. Carryless is compared only when
 * CarrylessAvailable reports it can run.
 */
#include "common/ts/Crc32Mpeg2.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ts {
namespace {

// The bytes are copied by the view's length, so an embedded NUL such as the one in "\x00" is kept.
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
  buffer.resize(buffer.size() + kCrcBytes);
  // The buffer has been grown by kCrcBytes, and the CRC of the first 9 bytes goes into bytes 9 to
  // 12. The return value 13 is the length now covered, section plus CRC.
  EXPECT_EQ(AppendSectionCrc(buffer, 9), 13u);
  EXPECT_EQ(buffer[9], 0x03);
  EXPECT_EQ(buffer[10], 0x76);
  EXPECT_EQ(buffer[11], 0xE6);
  EXPECT_EQ(buffer[12], 0xE7);
  // A CRC over data followed by its own big-endian CRC comes out as zero, which is how a receiver
  // checks a section.
  EXPECT_EQ(ComputeCrc32Mpeg2(buffer), 0u);
}

TEST(Crc32Mpeg2, AByteChangeMovesTheCrcAsARecomputationDoes) {
  struct Case {
    std::size_t length;
    std::size_t offset;
    std::uint8_t flip;
  };
  const Case cases[] = {{1, 0, 0xFF}, {6, 5, 0x02}, {84, 5, 0x3E}, {3093, 5, 0x0A},
                        {3089, 5, 0x20}, {3568, 5, 0x3E}, {3093, 3092, 0x80}, {70'000, 0, 0x01}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(c.length);
    // The fill is i*37+11 kept to its low byte; for example, i = 7 gives 270, stored as 14.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::uint32_t before = ComputeCrc32Mpeg2(bytes);
    // The flip is an XOR mask at one offset, the same change that Crc32Mpeg2AfterByteChange is
    // told about.
    bytes[c.offset] ^= c.flip;
    EXPECT_EQ(Crc32Mpeg2AfterByteChange(before, c.length, c.offset, c.flip), ComputeCrc32Mpeg2(bytes))
        << c.length << " bytes, offset " << c.offset;
  }
}

// Every fast form against the reference, on lengths around each form's block
// sizes and at every alignment within a 16-byte load.
TEST(Crc32Mpeg2, FastFormsEqualTheBytewiseReferenceAtEveryLengthAndAlignment) {
  constexpr std::size_t kMaxAlignment = 16;
  const std::size_t lengths[] = {0,   1,   3,   4,   15,  16,   17,   31,   63,   64,   127,
                                 128, 129, 191, 255, 256, 257,  300,  511,  1023, 1024, 3093,
                                 3572, 4096, 65536 + 13, 783360};
  // 783360 plus 16 bytes lets the longest length start at any offset from 0 to 15 and still fit.
  std::vector<std::uint8_t> storage(783360 + kMaxAlignment);
  std::uint32_t seed = 12345;
  for (std::uint8_t& b : storage) {
    // A fixed linear congruential sequence, so every run checks the same bytes; each byte is bits
    // 16 to 23 of the state.
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  for (const std::size_t length : lengths) {
    for (std::size_t alignment = 0; alignment < kMaxAlignment; ++alignment) {
      const std::span<const std::uint8_t> bytes(storage.data() + alignment, length);
      const std::uint32_t reference = crc_forms::Bytewise(bytes);
      EXPECT_EQ(crc_forms::SlicedBy16(bytes), reference) << length << " at +" << alignment;
      if (crc_forms::CarrylessAvailable()) {
        EXPECT_EQ(crc_forms::Carryless(bytes), reference) << length << " at +" << alignment;
      }
      EXPECT_EQ(ComputeCrc32Mpeg2(bytes), reference) << length << " at +" << alignment;
    }
  }
}

// All-ones and all-zero runs are where a wrong start register or fold shows.
TEST(Crc32Mpeg2, FastFormsEqualTheReferenceOnUniformBytes) {
  for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    // 4103 bytes, so a 7-byte tail follows whole 4096-byte blocks.
    const std::vector<std::uint8_t> bytes(4096 + 7, fill);
    const std::uint32_t reference = crc_forms::Bytewise(bytes);
    EXPECT_EQ(crc_forms::SlicedBy16(bytes), reference) << int{fill};
    EXPECT_EQ(ComputeCrc32Mpeg2(bytes), reference) << int{fill};
  }
}

}  // namespace
}  // namespace ts
