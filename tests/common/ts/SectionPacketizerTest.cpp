/*
 * Tests SplitSectionIntoPackets and PacketCountForSection on sections built by MakeSection. The
 * first packet of a section carries 183 section bytes after its pointer field, and each later
 * packet carries 184. The last packet is filled out with 0xFF. Joining the payloads gives the
 * section back. Header bytes carry the start flag, the 13-bit PID and a continuity counter. That
 * counter runs on across calls that share one ContinuityCounter, and a claimed length longer than
 * the buffer is cut to the buffer.
 */
#include "common/ts/SectionPacketizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/ts/Section.h"

namespace ts {
namespace {

// A section of `total` bytes whose header states that length; body bytes count up.
std::vector<std::uint8_t> MakeSection(std::size_t total) {
  std::vector<std::uint8_t> s(total);
  for (std::size_t i = 0; i < total; ++i) s[i] = static_cast<std::uint8_t>(i);
  // Byte 0 is set to zero after the counting fill so that it holds table id 0; the header length
  // is written last, over the filled bytes.
  s[0] = 0x00;
  WriteSectionLength(s, total - kSectionHeaderBytes);
  return s;
}

// Section bytes carried by a packet, and the stuffing after them.
struct Payload {
  std::vector<std::uint8_t> data;
  std::size_t stuffing;
};

Payload PayloadOf(const Packet& p, std::size_t sectionBytes) {
  // The 0x40 bit of byte 1 marks the packet that starts a section. That packet has a pointer field
  // byte after the 4-byte header, so its section data starts at 5.
  const std::size_t start = (p[1] & 0x40) ? 5 : 4;
  Payload out;
  out.data.assign(p.begin() + static_cast<std::ptrdiff_t>(start),
                  p.begin() + static_cast<std::ptrdiff_t>(start + sectionBytes));
  // Everything after the section bytes is stuffing, and the loop below requires each of those
  // bytes to be 0xFF.
  out.stuffing = kPacketBytes - start - sectionBytes;
  for (std::size_t i = start + sectionBytes; i < kPacketBytes; ++i) EXPECT_EQ(p[i], 0xFF);
  return out;
}

TEST(SectionPacketizer, PacketCountsAndLastPacketFill) {
  struct Case {
    std::size_t sectionBytes;
    std::size_t packets;
    std::size_t lastPacketSectionBytes;
  };
  // For 3093 bytes, the first packet carries 183, leaving 2910. That is fifteen full packets of
  // 184 (2760) and a last one with 150, so 17 in all. 184 bytes need a second packet for the
  // single byte past 183.
  const Case cases[] = {
      {24, 1, 24}, {183, 1, 183}, {184, 2, 1}, {367, 2, 184}, {368, 3, 1}, {3093, 17, 150},
  };
  for (const auto& c : cases) {
    ContinuityCounter cc;
    const auto section = MakeSection(c.sectionBytes);
    const auto packets = SplitSectionIntoPackets(section, 3, cc);
    ASSERT_EQ(packets.size(), c.packets) << c.sectionBytes;
    EXPECT_EQ(PacketCountForSection(c.sectionBytes), c.packets);

    // Reassembling the payloads gives the section back.
    std::vector<std::uint8_t> joined;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      const bool last = i + 1 == packets.size();
      const std::size_t carried = last ? c.lastPacketSectionBytes : (i == 0 ? 183 : 184);
      const Payload p = PayloadOf(packets[i], carried);
      joined.insert(joined.end(), p.data.begin(), p.data.end());
    }
    EXPECT_EQ(joined, section) << c.sectionBytes;
  }
}

TEST(SectionPacketizer, HeaderFields) {
  ContinuityCounter cc;
  const auto packets = SplitSectionIntoPackets(MakeSection(400), 0x1ABC, cc);
  ASSERT_EQ(packets.size(), 3u);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const Packet& p = packets[i];
    EXPECT_EQ(p[0], kSyncByte);
    // The start flag is set only on the first packet; 0x1A is the top five PID bits of 0x1ABC, and
    // byte 2 holds the low eight, 0xBC.
    EXPECT_EQ(p[1], (i == 0 ? 0x40 : 0x00) | 0x1A) << i;
    EXPECT_EQ(p[2], 0xBC);
    // The 0x10 in the high nibble is kept on every packet, and the low nibble counts 0, 1, 2
    // across this section's packets.
    EXPECT_EQ(p[3], 0x10 | i) << "payload only, counter " << i;
  }
  EXPECT_EQ(packets[0][4], 0x00) << "pointer_field";
}

TEST(SectionPacketizer, PidKeepsItsLow13Bits) {
  ContinuityCounter cc;
  const auto packets = SplitSectionIntoPackets(MakeSection(10), 0xFFFF, cc);
  // 0xFFFF is cut to 0x1FFF, so byte 1 holds 0x1F beside the start flag and no bit leaks into the
  // flag.
  EXPECT_EQ(packets[0][1], 0x40 | 0x1F);
  EXPECT_EQ(packets[0][2], 0xFF);
}

TEST(SectionPacketizer, ContinuityCounterRunsOnAcrossSections) {
  ContinuityCounter cc;
  std::vector<int> seen;
  // A 200-byte section is 183 bytes in the first packet and 17 in a second.
  for (int s = 0; s < 9; ++s) {  // 9 sections of 2 packets: 18 packets
    for (const Packet& p : SplitSectionIntoPackets(MakeSection(200), 3, cc)) {
      seen.push_back(p[3] & 0x0F);
    }
  }
  ASSERT_EQ(seen.size(), 18u);
  // The counter wraps at 16, so packets 16 and 17 read 0 and 1; after 18 packets Current() is 18
  // mod 16, which is 2.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i % 16)) << i;
  EXPECT_EQ(cc.Current(), 2);
}

TEST(SectionPacketizer, LengthIsClampedToTheBytesGiven) {
  // A header that claims more than the buffer holds must not read past it.
  std::vector<std::uint8_t> s = MakeSection(50);
  WriteSectionLength(s, 4000);
  ContinuityCounter cc;
  const auto packets = SplitSectionIntoPackets(s, 3, cc);
  ASSERT_EQ(packets.size(), 1u);
  // The 50 real bytes fit one packet: 188 minus the 5 header and pointer bytes minus 50 leaves 133
  // stuffing bytes.
  EXPECT_EQ(PayloadOf(packets[0], 50).stuffing, 133u);
}

}  // namespace
}  // namespace ts
