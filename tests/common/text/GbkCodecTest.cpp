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
  for (const Row& row : rows) EXPECT_EQ(EncodeGbk(row.in), row.out) << row.name;
}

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

TEST(GbkCodecTest, ConverterOpensKnownCodePagesOnly) {
  EXPECT_FALSE(IconvConverter::Open("UTF-8", "NO-SUCH-CODEPAGE"));
  EXPECT_FALSE(IconvConverter::Open("UTF-8", ""));
  EXPECT_FALSE(IconvConverter::Open("UTF-8", std::string_view("GBK\0x", 5)));
  auto latin = IconvConverter::Open("UTF-8", "ISO-8859-1");
  ASSERT_TRUE(latin);
  std::string out;
  EXPECT_TRUE(latin->Convert("\xE9", out));
  EXPECT_EQ(out, "\xC3\xA9");
}

TEST(GbkCodecTest, ConverterStopsOrGoesOnAtAnUndefinedByte) {
  auto converter = IconvConverter::Open("UTF-8", kBoxCodePage);
  ASSERT_TRUE(converter);
  std::string strict;
  EXPECT_FALSE(converter->Convert("ab\xFF" "cd", strict));
  EXPECT_EQ(strict, "ab");
  // The failed call leaves no state behind for the next one.
  std::string marked;
  EXPECT_TRUE(converter->Convert("ab\xFF" "cd", marked,
                                 [](std::string& out, std::uint8_t byte) {
                                   out += '<' + std::to_string(byte) + '>';
                                 }));
  EXPECT_EQ(marked, "ab<255>cd");
}

TEST(GbkCodecTest, MovedFromConverterTreatsEveryByteAsUndefined) {
  auto converter = IconvConverter::Open("UTF-8", kBoxCodePage);
  ASSERT_TRUE(converter);
  IconvConverter taken = std::move(*converter);
  std::string out;
  EXPECT_FALSE(converter->Convert("a", out));
  EXPECT_TRUE(converter->Convert("ab", out, [](std::string& to, std::uint8_t) { to += '?'; }));
  EXPECT_EQ(out, "??");
  std::string fine;
  EXPECT_TRUE(taken.Convert("a", fine));
  EXPECT_EQ(fine, "a");
}

}  // namespace
}  // namespace text
