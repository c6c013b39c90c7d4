/*
 * Reads and writes the first eight bytes of a long section header through LongSectionHeader.
 * ReadFrom must give each field of three byte rows, and WriteTo must turn the expected fields back
 * into the same bytes. Fewer than eight bytes yield no header. Writing masks the version to its
 * five bits.
 */
#include "common/ts/LongSectionHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ts {
namespace {

// The first eight bytes of the worked examples: an ad section (reserved bits
// 11) and a channel table section (reserved bits 01), both version 3.
TEST(LongSectionHeaderTest, ReadsAndWritesTheWorkedExamples) {
  struct Row {
    std::array<std::uint8_t, 8> bytes;
    LongSectionHeader header;
  };
  // Byte 5 holds two reserved bits, five version bits and current_next. In the first row, 0xC7 is
  // 11 00011 1, giving reserved 3, version 3 and current_next true. In the third row, 0x3E is 00
  // 11111 0, giving reserved 0, version 31 and current_next false. The section length is the low
  // 12 bits of bytes 1 and 2, so 0xFF 0xFF gives 0xFFF.
  const Row rows[] = {
      {{0x00, 0xF0, 0x51, 0x00, 0x00, 0xC7, 0x00, 0x00},
       {.tableId = 0x00, .sectionLength = 0x51, .tableIdExtension = 0, .reservedBits = 3,
        .version = 3, .currentNext = true, .sectionNumber = 0, .lastSectionNumber = 0}},
      {{0x40, 0xF0, 0x2A, 0x00, 0x01, 0x47, 0x02, 0x05},
       {.tableId = 0x40, .sectionLength = 0x2A, .tableIdExtension = 1, .reservedBits = 1,
        .version = 3, .currentNext = true, .sectionNumber = 2, .lastSectionNumber = 5}},
      {{0x01, 0xFF, 0xFF, 0xAB, 0xCD, 0x3E, 0xFF, 0xFF},
       {.tableId = 0x01, .sectionLength = 0xFFF, .tableIdExtension = 0xABCD, .reservedBits = 0,
        .version = 31, .currentNext = false, .sectionNumber = 255, .lastSectionNumber = 255}},
  };
  for (const Row& row : rows) {
    const auto read = LongSectionHeader::ReadFrom(row.bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tableId, row.header.tableId);
    EXPECT_EQ(read->sectionLength, row.header.sectionLength);
    EXPECT_EQ(read->tableIdExtension, row.header.tableIdExtension);
    EXPECT_EQ(read->reservedBits, row.header.reservedBits);
    EXPECT_EQ(read->version, row.header.version);
    EXPECT_EQ(read->currentNext, row.header.currentNext);
    EXPECT_EQ(read->sectionNumber, row.header.sectionNumber);
    EXPECT_EQ(read->lastSectionNumber, row.header.lastSectionNumber);

    // Zero-initialised, so any byte WriteTo leaves untouched would show up as a mismatch.
    std::array<std::uint8_t, 8> written{};
    row.header.WriteTo(written);
    EXPECT_EQ(written, row.bytes);
  }
  // Seven bytes, one short of a header, so ReadFrom must return no value.
  EXPECT_FALSE(LongSectionHeader::ReadFrom(std::vector<std::uint8_t>(7, 0)));
}

TEST(LongSectionHeaderTest, VersionKeepsItsFiveBits) {
  std::array<std::uint8_t, 8> out{};
  LongSectionHeader{.version = 33}.WriteTo(out);  // 33 & 0x1F is 1
  // 0xC3 is 11 00001 1, so with only the version set the header still writes reserved bits 11 and
  // current_next 1.
  EXPECT_EQ(out[5], 0xC3);
}

}  // namespace
}  // namespace ts
