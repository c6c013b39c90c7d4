/*
 * Checks the ad section parser against two golden sections, a hand-built section with an empty
 * channel list and texts, and a set of malformed element layouts. Each malformed layout must yield
 * at least one problem whose message names the fault. Malformed sections are built from a shared
 * header, the row's element bytes and an optional data element, then passed through test::Seal
 * before parsing.
 */
#include "tools/stb-monitor/stbmon/AdSection.h"

#include <gtest/gtest.h>

#include "tests/tools/stb-monitor/TestStreams.h"
#include "common/ts/Crc32Mpeg2.h"

namespace stbmon {
namespace {

using test::Bytes;

TEST(AdSectionTest, GoldenSectionsCarryAValidCrcAndParseCleanly) {
  for (const Bytes* section :
       {&testsupport::kWorkedExampleAdSection, &testsupport::kWorkedExampleAdSection2}) {
    // Run over a whole section including its stored CRC, the MPEG-2 CRC gives 0 when that stored
    // CRC matches.
    EXPECT_EQ(ts::ComputeCrc32Mpeg2(*section), 0u);
    const AdSection parsed = ParseAdSection(*section);
    // The streamed message is built only when the check fails, so front() is read only while
    // problems is non-empty.
    EXPECT_TRUE(parsed.problems.empty()) << parsed.problems.front().message;
    EXPECT_EQ(parsed.version, 3);
    EXPECT_EQ(parsed.lastAdIndex, 1);
  }
  const AdSection second = ParseAdSection(testsupport::kWorkedExampleAdSection2);
  EXPECT_EQ(second.tableId, 1);
  EXPECT_EQ(second.sectionNumber, 1);
  EXPECT_EQ(second.lastSectionNumber, 2);
  // The second section carries a data chunk but no attribute elements.
  EXPECT_FALSE(second.attributes);
  ASSERT_TRUE(second.chunk);
  EXPECT_EQ(Bytes(second.chunk->begin(), second.chunk->end()), (Bytes{0, 1, 2, 3}));
}

TEST(AdSectionTest, EmptyChannelListAndTextsAreAccepted) {
  Bytes attributes;
  test::PutElement(attributes, 0xB2, Bytes{0, 0});
  test::PutElement(attributes, 0xA1, Bytes{0, 2});
  // A zero-length channel list element must give an empty channelPositions, not a problem.
  test::PutElement(attributes, 0xA2, Bytes{});
  test::PutElement(attributes, 0xA3, Bytes{0x11, 0x70, 0, 0});
  test::PutElement(attributes, 0xA4, Bytes{0, 3});
  test::PutElement(attributes, 0xA6, Bytes{0xD6, 0xD0});
  test::PutElement(attributes, 0xA7, Bytes{0, 0, 1, 0});
  test::PutElement(attributes, 0xA8, Bytes{0, 0, 0, 0});
  const AdSection parsed = ParseAdSection(test::AdSection(7, 1, 0, 0, attributes, Bytes{1}));
  ASSERT_TRUE(parsed.problems.empty()) << parsed.problems.front().message;
  ASSERT_TRUE(parsed.attributes);
  EXPECT_EQ(parsed.attributes->channelPositions, std::vector<std::uint16_t>{});
  EXPECT_EQ(parsed.attributes->posX, 4464);
  // text1 is absent because no element for it is written, while text2 keeps its bytes as given.
  EXPECT_FALSE(parsed.attributes->text1);
  EXPECT_EQ(parsed.attributes->text2, (Bytes{0xD6, 0xD0}));
  EXPECT_EQ(parsed.attributes->duration, 256u);
}

// Section 0 of table 3 built from element bytes (data element appended by the row).
struct ElementRow {
  const char* name;
  Bytes elements;
  bool withData;
  const char* expectedText;  // part of the one problem's message
};

TEST(AdSectionTest, MalformedElementsAreNamed) {
  const Bytes plain = test::PlainAttributes();
  auto with = [&plain](Bytes extra, bool front = false) {
    // Starts from whichever part goes first and appends the other: with front false the extra
    // elements follow plain, with front true they precede it.
    Bytes out = front ? extra : plain;
    out.insert(out.end(), (front ? plain : extra).begin(), (front ? plain : extra).end());
    return out;
  };
  const std::vector<ElementRow> rows = {
      {"unknown tag", with({0xC0, 0x00, 0x00}), true, "unknown element 0xC0"},
      {"text before the types", with({0xA5, 0x00, 0x01, 0x41}, true), true, "out of order"},
      {"wrong fixed length", [&plain] {
         Bytes a = {0xB2, 0x00, 0x03, 0, 0, 1};
         // The leading five bytes of plain are dropped, which the "missing attribute" row shows to
         // be its 0xB2 element, and a 0xB2 element of length 3 takes their place.
         a.insert(a.end(), plain.begin() + 5, plain.end());
         return a;
       }(), true, "length 3, expected 2"},
      {"repeated", with({0xA8, 0x00, 0x04, 0, 0, 0, 0}), true, "repeated"},
      {"count outside table 0", with({0xB1, 0x00, 0x02, 0, 2}, true), true, "outside table 0"},
      {"no data element", plain, false, "no data element"},
      {"missing attribute", Bytes(plain.begin() + 5, plain.end()), true, "lacks element 0xB2"},
      {"odd channel list", [] {
         Bytes a;
         test::PutElement(a, 0xB2, Bytes{0, 0});
         test::PutElement(a, 0xA1, Bytes{0, 0});
         test::PutElement(a, 0xA2, Bytes{0, 1, 2});
         return a;
       }(), true, "expected an even number"},
  };
  for (const ElementRow& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes body = {3, 0xF0, 0, 0, 0, 0xC1, 0, 0, 0, 0, 0, 0, 0, 5};
    body.insert(body.end(), row.elements.begin(), row.elements.end());
    // The data element always goes last, after the row's elements.
    if (row.withData) test::PutElement(body, 0x91, Bytes{1, 2});
    const AdSection parsed = ParseAdSection(test::Seal(body));
    ASSERT_FALSE(parsed.problems.empty());
    bool found = false;
    // One malformed element can raise several problems, so a match in any message counts.
    for (const auto& p : parsed.problems) found |= p.message.find(row.expectedText) != std::string::npos;
    EXPECT_TRUE(found) << parsed.problems.front().message;
  }
}

TEST(AdSectionTest, ElementRunningPastTheEndStopsTheParse) {
  // The 0x91 element declares a length far beyond the three bytes that follow it.
  Bytes body = {0, 0xF0, 0, 0, 0, 0xC1, 1, 1, 0, 0, 0, 0, 0, 0, 0x91, 0x0F, 0xFF, 1, 2, 3};
  const AdSection parsed = ParseAdSection(test::Seal(body));
  // The parse stops at that element, so no chunk is kept.
  ASSERT_FALSE(parsed.chunk);
  ASSERT_FALSE(parsed.problems.empty());
  EXPECT_NE(parsed.problems.front().message.find("runs past the section end"), std::string::npos);
}

}  // namespace
}  // namespace stbmon
