/*
 * Checks BuildAdSection, which writes one section of an ad into a fixed-size buffer: a header, the
 * ad's attribute elements in section 0, then the picture chunk and a CRC. A return of 0 means the
 * section was refused. Two tests compare with worked-example bytes; the others check the CRC,
 * length fields, where fields land and how they are masked, and that content too big for the
 * buffer is refused.
 */
#include "plakor/engine/AdSection.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "tests/support/WorkedExampleSections.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/Section.h"

namespace plakor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Buffer = std::array<std::uint8_t, kSectionBufferBytes>;

// Only the n bytes written are copied out, so a refused section comes back empty.
Bytes Build(const AdAttributes& ad, const AdRunValues& run, int adIndex, int section, int last,
            const Bytes& chunk) {
  Buffer buffer{};
  const std::size_t n = BuildAdSection(ad, run, adIndex, section, last, chunk, buffer);
  return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
}

// Chunk bytes count up from 0 so a misplaced or cut chunk shows in comparisons; past 255 the byte
// values wrap.
Bytes Counting(std::size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), std::uint8_t{0});
  return b;
}

AdAttributes WorkedExampleAd() {
  AdAttributes ad;
  ad.stbType = 2;
  ad.picType = 0;
  ad.channelPositions = {101, 102};
  ad.x = 100;
  ad.y = 50;
  ad.advType = 2;
  ad.text1 = "\x48\x69";
  ad.duration = 10;
  ad.width = 320;
  ad.height = 240;
  return ad;
}

TEST(AdSection, FirstSectionOfFirstAdMatchesWorkedExample) {
  EXPECT_EQ(Build(WorkedExampleAd(), {.adCount = 2, .adVersion = 3}, 0, 0, 0, Counting(10)),
            testsupport::kWorkedExampleAdSection);
}

TEST(AdSection, LaterSectionCarriesOnlyTheChunk) {
  EXPECT_EQ(Build(WorkedExampleAd(), {.adCount = 2, .adVersion = 3}, 1, 1, 2, Counting(4)),
            testsupport::kWorkedExampleAdSection2);
}

// A CRC run over a section including its own CRC gives 0, and the length field must agree with the
// real size.
TEST(AdSection, CrcOverWholeSectionIsZero) {
  for (int section : {0, 1}) {
    const Bytes s = Build(WorkedExampleAd(), {.adCount = 7, .adVersion = 9}, 0, section, 1,
                          Counting(kChunkBytes));
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(ts::ComputeCrc32Mpeg2(s), 0u) << "section " << section;
    EXPECT_EQ(ts::SectionTotalLength(s), s.size());
  }
}

// section_length counts everything after the first 3 bytes: 3093 - 3 = 3090, whose high bits go in
// byte 1 under 0xF0 and whose low byte goes in byte 2.
TEST(AdSection, FullChunkWithoutAttributesIs3093Bytes) {
  const Bytes s = Build({}, {.adCount = 1}, 0, 1, 1, Counting(kChunkBytes));
  ASSERT_EQ(s.size(), 3093u);
  EXPECT_EQ(s[1], 0xF0 | (3090 >> 8));
  EXPECT_EQ(s[2], 3090 & 0xFF);
  // With an ad count of 1 the last ad index is 0.
  EXPECT_EQ(s[13], 0x00);  // total_pic 1: last ad index 0
}

// Field values the box sees, taken from section 0 of a non-first ad.
struct FieldCase {
  const char* what;
  void (*adjust)(AdAttributes&, AdRunValues&);
  std::size_t offset;
  Bytes expected;
};

// Version 35 is masked to 35 & 31 = 3 and placed in bits 1 to 5 beside the top bits and the
// current bit: 0xC1 | 3 << 1 = 0xC7. pos_x 70000 is 0x11170, so only 0x11 0x70 remain, and y 0
// follows.
TEST(AdSection, FieldsAreMaskedAndPlacedAsTheBoxReadsThem) {
  // Ad index 1: no 0xB1. Offsets: B2 at 14, A1 at 19, A2 at 24, A3 at 27 (empty channel list).
  const FieldCase cases[] = {
      {"version 35 is sent as 3", [](AdAttributes&, AdRunValues& r) { r.adVersion = 35; }, 5,
       {0xC7}},
      {"pos_x 70000 keeps its low 16 bits", [](AdAttributes& a, AdRunValues&) { a.x = 70000; },
       27, {0xA3, 0x00, 0x04, 0x11, 0x70}},
      {"empty channel list is A2 00 00", [](AdAttributes&, AdRunValues&) {}, 24,
       {0xA2, 0x00, 0x00, 0xA3}},
      {"no texts: A4 is followed by A7", [](AdAttributes&, AdRunValues&) {}, 34,
       {0xA4, 0x00, 0x02, 0x00, 0x00, 0xA7}},
  };
  for (const auto& c : cases) {
    AdAttributes ad;
    AdRunValues run{.adCount = 3, .adVersion = 0};
    c.adjust(ad, run);
    const Bytes s = Build(ad, run, 1, 0, 0, Counting(5));
    ASSERT_GE(s.size(), c.offset + c.expected.size()) << c.what;
    EXPECT_EQ(Bytes(s.begin() + static_cast<std::ptrdiff_t>(c.offset),
                    s.begin() + static_cast<std::ptrdiff_t>(c.offset + c.expected.size())),
              c.expected)
        << c.what;
  }
}

TEST(AdSection, OnlyFirstAdsFirstSectionCarriesTheAdCount) {
  struct Case {
    int adIndex;
    int section;
    bool hasCount;
  };
  // Byte 14 is the first element after the header, and only the first ad's section 0 puts the ad
  // count there.
  for (const Case c : {Case{0, 0, true}, Case{0, 1, false}, Case{1, 0, false}}) {
    const Bytes s = Build({}, {.adCount = 2}, c.adIndex, c.section, 1, Counting(1));
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[14] == static_cast<std::uint8_t>(AdTag::kAdCount), c.hasCount)
        << "ad " << c.adIndex << " section " << c.section;
  }
}

TEST(AdSection, AttributesThatDoNotFitAreRefusedNotOverrun) {
  AdAttributes ad;
  ad.channelPositions.assign(kMaxChannelPositions, 7);  // 600 bytes of positions
  Buffer buffer;
  buffer.fill(0xAA);
  // The attributes plus a full chunk exceed the buffer, so 0 is returned.
  EXPECT_EQ(BuildAdSection(ad, {.adCount = 1}, 0, 0, 0, Counting(kChunkBytes), buffer), 0u);
  EXPECT_FALSE(FirstSectionFits(ad, 0, kChunkBytes));
  // The same attributes fit beside a small picture.
  EXPECT_TRUE(FirstSectionFits(ad, 0, 100));
  // The size is 14 header bytes, the attribute bytes (true for the first ad), 3 bytes before the
  // chunk, the chunk and a 4-byte CRC.
  EXPECT_EQ(Build(ad, {.adCount = 1}, 0, 0, 0, Counting(100)).size(),
            14 + AttributeBytes(ad, true) + 3 + 100 + 4);
}

TEST(AdSection, FitLimitIsExactAtTheBuffer) {
  // First ad, full chunk: positions plus texts may take 435 bytes.
  AdAttributes ad;
  // A 432-byte text1 fills the buffer exactly; one more byte no longer fits for ad 0, but ad 1
  // still fits because it has no 0xB1 element.
  ad.text1 = std::string(435 - 3, 'x');
  EXPECT_TRUE(FirstSectionFits(ad, 0, kChunkBytes));
  EXPECT_EQ(Build(ad, {.adCount = 1}, 0, 0, 0, Counting(kChunkBytes)).size(), kSectionBufferBytes);
  ad.text1.push_back('x');
  EXPECT_FALSE(FirstSectionFits(ad, 0, kChunkBytes));
  EXPECT_TRUE(FirstSectionFits(ad, 1, kChunkBytes));  // no 0xB1 element for later ads
}

TEST(AdSection, OversizedChunkIsRefused) {
  Buffer buffer{};
  // One byte over the chunk size is refused even in a section without attributes.
  EXPECT_EQ(BuildAdSection({}, {.adCount = 1}, 0, 1, 1, Counting(kChunkBytes + 1), buffer), 0u);
}

}  // namespace
}  // namespace plakor
