/*
 * Checks DecodeGbk and EncodeGbk against tables of named inputs. For every decoding row a value
 * comes back: a byte GBK does not define, or a lead byte cut off at the end, becomes the three
 * UTF-8 bytes of kReplacement. Encoding works the other way round and returns no value for text
 * GBK cannot hold and for input that is not well-formed UTF-8. A last test sends 1000 copies of
 * the same two characters both ways.
 */
#include "common/text/GbkCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace text {
namespace {

// U+4E2D U+6587, in GBK and in UTF-8.
constexpr std::string_view kChineseGbk = "\xD6\xD0\xCE\xC4";
constexpr std::string_view kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

TEST(GbkCodecTest, DecodesGbkAndReplacesWhatItDoesNotDefine) {
  struct Row {
    std::string name;
    std::string in;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"ascii", "News", "News"},
      {"two characters", std::string(kChineseGbk), std::string(kChineseUtf8)},
      {"undefined byte", "a\xFF" "b", "a" + std::string(kReplacement) + "b"},
      {"cut after a lead byte", "a\xD6", "a" + std::string(kReplacement)},
      {"empty", "", ""},
      {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Row& row : rows) {
    const auto decoded = DecodeGbk(row.in);
    // ASSERT rather than EXPECT, because the next line dereferences the optional and must not run
    // on an empty one.
    ASSERT_TRUE(decoded) << row.name;
    EXPECT_EQ(*decoded, row.out) << row.name;
  }
}

TEST(GbkCodecTest, EncodesWhatGbkHoldsAndRefusesTheRest) {
  struct Row {
    std::string name;
    std::string in;
    std::optional<std::string> out;
  };
  const std::vector<Row> rows = {
      {"ascii", "News", "News"},
      {"two characters", std::string(kChineseUtf8), std::string(kChineseGbk)},
      {"empty", "", ""},
      {"emoji GBK cannot hold", "a\xF0\x9F\x98\x80", std::nullopt},
      {"Hangul GBK cannot hold", "\xEA\xB0\x80", std::nullopt},
      {"not UTF-8", "a\xFF", std::nullopt},
      {"cut UTF-8", "a\xE4\xB8", std::nullopt},
  };
  // The comparison is between optionals, so a nullopt row passes only when EncodeGbk returns no
  // value at all, not an empty string.
  for (const Row& row : rows) EXPECT_EQ(EncodeGbk(row.in), row.out) << row.name;
}

// 1000 repeats give 4000 GBK bytes against 6000 UTF-8 bytes, so the output length differs from the
// input length.
TEST(GbkCodecTest, LongTextsConvertWholeBothWays) {
  std::string gbk;
  std::string utf8;
  for (int i = 0; i < 1000; ++i) {
    gbk += kChineseGbk;
    utf8 += kChineseUtf8;
  }
  EXPECT_EQ(DecodeGbk(gbk), utf8);
  EXPECT_EQ(EncodeGbk(utf8), gbk);
}

}  // namespace
}  // namespace text
