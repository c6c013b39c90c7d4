/*
 * Checks the bytes that BuildChannelSections writes into the fixed section buffers. Each section
 * has a 20-byte head, then one record per channel, then a 4-byte CRC. The head holds the table id,
 * section_length, version, section and last section numbers and the local-time descriptor. The
 * tests trace exact bytes for one channel and for an empty table, then record fields at their
 * widths, then the split at 1024 bytes and the channels left out once every section is full.
 * ExpectWellFormed holds the checks that each build must pass.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/tidewell/TestSupport.h"
#include "tidewell/ChannelSections.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/Section.h"

namespace tidewell {
namespace {

using test::kExampleTime;
using test::MakeEntry;
using Bytes = std::vector<std::uint8_t>;

// Copies only the section's own bytes, taking the length from its header, so the rest of the fixed
// buffer stays out of comparisons and the CRC.
Bytes Section(const SectionBuffers& buffers, std::size_t index) {
  const std::size_t n = ts::SectionTotalLength(buffers[index]);
  return Bytes(buffers[index].begin(), buffers[index].begin() + static_cast<std::ptrdiff_t>(n));
}

// Every built section: table id, a length within the buffer, a good CRC and
// the same last_section_number; the buffers after them stay clear.
void ExpectWellFormed(const SectionBuffers& buffers, const SectionBuild& build) {
  std::size_t total = 0;
  for (std::size_t s = 0; s < kMaxSections; ++s) {
    if (s >= build.sectionCount) {
      // A zero first byte marks an unused buffer, so a build must clear buffers that an earlier
      // build left filled.
      EXPECT_EQ(buffers[s][0], 0) << "section " << s;
      continue;
    }
    const Bytes section = Section(buffers, s);
    ASSERT_LE(section.size(), kSectionBytes);
    EXPECT_EQ(section[0], kChannelTableId);
    EXPECT_EQ(section[6], s);
    EXPECT_EQ(section[7], build.sectionCount - 1);
    // Run over a section that ends with its own MPEG-2 CRC, the CRC comes out zero, which checks
    // the stored CRC without splitting it off.
    EXPECT_EQ(ts::ComputeCrc32Mpeg2(section), 0u) << "section " << s;
    // The low 12 bits of bytes 18–19 give the record bytes: the section less its 20-byte head and
    // 4-byte CRC.
    EXPECT_EQ(ts::ReadBigEndian16(&section[18]) & 0x0FFF, section.size() - 24);
    total += section.size();
  }
  EXPECT_EQ(build.totalLength, total);
}

TEST(ChannelSectionsTest, ExampleSectionByteForByte) {
  ChannelEntry entry = MakeEntry(101, "News", "224.1.1.5", 5000);
  entry.group = 1;
  entry.remark = "city";
  SectionBuffers buffers;
  const SectionBuild build = BuildChannelSections(std::span(&entry, 1), 3, kExampleTime, buffers);

  // Byte 5 is 0x41 | (3 << 1) for version 3. From byte 20 comes number 0x0065 and group 1, then a
  // 15-byte loop with descriptor 0xBB of 13 bytes. That descriptor holds the address bytes last
  // first, port 0x1388, name length 4 and "News". The section_length is 0x02A, so 3 + 42 = 45
  // bytes with the CRC.
  Bytes expected = {0x40, 0xF0, 0x2A, 0x00, 0x01, 0x47, 0x00, 0x00, 0xF0, 0x08, 0xBC,
                    0x06, 0x10, 0x0B, 0x01, 0x03, 0x11, 0x14, 0xF0, 0x15, 0x00, 0x65,
                    0x00, 0x01, 0xF0, 0x0F, 0xBB, 0x0D, 0x05, 0x01, 0x01, 0xE0, 0x13,
                    0x88, 0x04, 0x4E, 0x65, 0x77, 0x73, 0x00, 0x00};
  const std::uint32_t crc = ts::ComputeCrc32Mpeg2(expected);
  // Appends the CRC most significant byte first.
  for (int shift : {24, 16, 8, 0}) expected.push_back(static_cast<std::uint8_t>(crc >> shift));

  EXPECT_EQ(Section(buffers, 0), expected);
  EXPECT_EQ(ts::ComputeCrc32Mpeg2(Section(buffers, 0)), 0u);
  EXPECT_EQ(build.totalLength, 45u);
  EXPECT_EQ(build.sectionCount, 1u);
  EXPECT_EQ(build.channelsLeftOut, 0u);
}

TEST(ChannelSectionsTest, EmptyTableGivesOne24ByteSection) {
  SectionBuffers buffers;
  // 0x40 is the table id, so this stale buffer would pass for a section unless the build clears
  // it.
  buffers[1].fill(0x40);  // left over from an earlier build
  const SectionBuild build = BuildChannelSections({}, 0, kExampleTime, buffers);
  const Bytes section = Section(buffers, 0);
  ASSERT_EQ(section.size(), 24u);
  EXPECT_EQ(Bytes(section.begin(), section.begin() + 10),
            (Bytes{0x40, 0xF0, 0x15, 0x00, 0x01, 0x41, 0x00, 0x00, 0xF0, 0x08}));
  EXPECT_EQ(section[18], 0xF0);
  EXPECT_EQ(section[19], 0x00);
  ExpectWellFormed(buffers, build);
}

TEST(ChannelSectionsTest, TimeDescriptorAndRecordFields) {
  std::array<std::uint8_t, kTimeDescriptorBytes> time{};
  EXPECT_EQ(WriteLocalTimeDescriptor(time, LocalTime{2099, 12, 31, 23, 59, 58}), 8u);
  // 2099 is written as 99, and the other fields go out as given.
  EXPECT_EQ(time, (std::array<std::uint8_t, 8>{0xBC, 0x06, 99, 12, 31, 23, 59, 58}));

  // Number and port 70000 do not fit 16 bits, so each is written as 0x1170, its low 16 bits, and
  // group -2 as 0xFFFE.
  ChannelEntry big = MakeEntry(70000, std::string(127, 'n'), "239.2.3.4", 70000);
  big.group = -2;
  big.hd = 1;
  ChannelEntry cut = MakeEntry(1, std::string(200, 'm'));  // wider than a name may be
  const ChannelEntry entries[] = {big, cut};
  SectionBuffers buffers;
  const SectionBuild build = BuildChannelSections(entries, 35, kExampleTime, buffers);
  ExpectWellFormed(buffers, build);
  const std::uint8_t* record = &buffers[0][20];
  EXPECT_EQ(buffers[0][5], 0x47);  // version 35 goes out as 3
  // Loop length 138 holds descriptor 0xBB of 136 bytes: 4 address, 2 port, 1 name length, 127 name
  // and 2 more bytes. That makes the record 6 + 138 = 144 bytes.
  EXPECT_EQ(Bytes(record, record + 15), (Bytes{0x11, 0x70, 0xFF, 0xFE, 0xF0, 138, 0xBB, 136, 0x04,
                                               0x03, 0x02, 0xEF, 0x11, 0x70, 127}));
  EXPECT_EQ(record[15 + 127], 0x00);
  // hd = 1 lands in the record's last byte.
  EXPECT_EQ(record[16 + 127], 0x01);
  const std::uint8_t* second = record + 144;
  EXPECT_EQ(second[14], 127);  // cut to the name width
  // Both records are 144 bytes because the 200-byte name is cut to 127.
  EXPECT_EQ(Section(buffers, 0).size(), 20u + 144 + 144 + 4);
}

// Eight records of 125 bytes fill a section to exactly 1024 bytes.
TEST(ChannelSectionsTest, SectionSplitsAtExactly1024Bytes) {
  std::vector<ChannelEntry> entries;
  // A 108-byte name gives a record of 6 + 2 + 4 + 2 + 1 + 108 + 2 = 125 bytes, and 24 + 8 × 125 =
  // 1024.
  for (int i = 0; i < 8; ++i) entries.push_back(MakeEntry(i, std::string(108, 'a' + i)));
  SectionBuffers buffers;
  SectionBuild build = BuildChannelSections(entries, 0, kExampleTime, buffers);
  ASSERT_EQ(build.sectionCount, 1u);
  EXPECT_EQ(Section(buffers, 0).size(), 1024u);
  ExpectWellFormed(buffers, build);

  entries.back().name += 'z';  // one byte more: the last record opens section 1
  build = BuildChannelSections(entries, 0, kExampleTime, buffers);
  ASSERT_EQ(build.sectionCount, 2u);
  ExpectWellFormed(buffers, build);
  const Bytes first = Section(buffers, 0);
  const Bytes second = Section(buffers, 1);
  // Keeping the 126-byte record here would make 24 + 875 + 126 = 1025 bytes, so it moves whole
  // into section 1.
  EXPECT_EQ(first.size(), 20u + 7 * 125 + 4);
  EXPECT_EQ(second.size(), 20u + 126 + 4);
  // Bytes 1–2 (length) and 6 (section number) differ between the sections, while the table id,
  // version, last section number and the time descriptor repeat in each.
  for (std::size_t i : {0, 3, 4, 5, 7, 8, 9}) EXPECT_EQ(first[i], second[i]) << "byte " << i;
  EXPECT_EQ(Bytes(first.begin() + 10, first.begin() + 18),
            Bytes(second.begin() + 10, second.begin() + 18));
  EXPECT_EQ(ts::ReadBigEndian16(&second[20]), 7);  // the record that did not fit
}

TEST(ChannelSectionsTest, RecordsPastTheSixthSectionAreLeftOut) {
  // 37-byte records: 27 per section, so six sections carry 162 of 300.
  std::vector<ChannelEntry> entries;
  for (int i = 0; i < 300; ++i) entries.push_back(MakeEntry(i, std::string(20, 'c')));
  SectionBuffers buffers;
  const SectionBuild build = BuildChannelSections(entries, 9, kExampleTime, buffers);
  ASSERT_EQ(build.sectionCount, kMaxSections);
  // The build stops after kMaxSections and reports the other 138 channels as left out rather than
  // failing.
  EXPECT_EQ(build.channelsLeftOut, 300u - 162);
  ExpectWellFormed(buffers, build);

  int next = 0;  // records follow the table order across the sections
  for (std::size_t s = 0; s < kMaxSections; ++s) {
    const Bytes section = Section(buffers, s);
    // Steps record by record from the end of the 20-byte head and stops before the CRC.
    for (std::size_t at = 20; at + 4 < section.size(); at += 37)
      EXPECT_EQ(ts::ReadBigEndian16(&section[at]), next++);
  }
  EXPECT_EQ(next, 162);
}

}  // namespace
}  // namespace tidewell
