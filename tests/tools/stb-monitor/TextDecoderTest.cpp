/*
 * Checks that TextDecoder turns bytes of a named code page into UTF-8, writes each byte it cannot
 * map as a \xHH escape, and that Open gives nothing for an unknown or empty code-page name.
 */
#include "tools/stb-monitor/stbmon/TextDecoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace stbmon {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TextDecoderTest, DecodesGbkAndEscapesWhatItCannot) {
  auto decoder = TextDecoder::Open("GBK");
  ASSERT_TRUE(decoder);
  struct Row {
    Bytes in;
    std::string out;
  };
  const std::vector<Row> rows = {
      {{'N', 'e', 'w', 's'}, "News"},
      {{0xD6, 0xD0, 0xCE, 0xC4}, "\xE4\xB8\xAD\xE6\x96\x87"},  // two Chinese characters
      {{'a', 0xFF, 'b'}, "a\\xFFb"},                              // not a GBK byte
      {{'a', 0xD6}, "a\\xD6"},                                    // cut after a lead byte
      {{0x01, 'x', 0x7F}, "\\x01x\\x7F"},                         // control bytes
      {{}, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(decoder->Decode(row.in), row.out);
}

TEST(TextDecoderTest, OtherCodePagesAndUnknownNames) {
  auto latin = TextDecoder::Open("ISO-8859-1");
  ASSERT_TRUE(latin);
  // In ISO-8859-1 the single byte 0xE9 is é, which UTF-8 writes as the two bytes C3 A9.
  EXPECT_EQ(latin->Decode(Bytes{0xE9}), "\xC3\xA9");
  EXPECT_FALSE(TextDecoder::Open("NO-SUCH-CODEPAGE"));
  EXPECT_FALSE(TextDecoder::Open(""));
}

TEST(TextDecoderTest, LongTextsAreDecodedWhole) {
  Bytes in;
  std::string expected;
  // 1000 two-byte GBK pairs, 2000 bytes in, must come back as 3000 bytes of UTF-8 with nothing
  // dropped.
  for (int i = 0; i < 1000; ++i) {
    in.insert(in.end(), {0xD6, 0xD0});
    expected += "\xE4\xB8\xAD";
  }
  auto decoder = TextDecoder::Open("GBK");
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->Decode(in), expected);
}

}  // namespace
}  // namespace stbmon
