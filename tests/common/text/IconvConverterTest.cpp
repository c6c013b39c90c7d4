/*
 * Tests IconvConverter::Open, which yields nothing for unknown, empty or NUL-containing code page
 * names. It also tests the two ways Convert handles an undefined byte. Without a handler, Convert
 * returns false and keeps only the output made before that byte. With a handler, it calls the
 * handler with the byte and carries on. A moved-from converter treats every byte as undefined,
 * while the converter it moved into still converts.
 */
#include "common/text/IconvConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "common/text/GbkCodec.h"

namespace text {
namespace {

TEST(IconvConverterTest, OpensKnownCodePagesOnly) {
  EXPECT_FALSE(IconvConverter::Open("UTF-8", "NO-SUCH-CODEPAGE"));
  EXPECT_FALSE(IconvConverter::Open("UTF-8", ""));
  // The length is five, so the NUL and the "x" after it are part of the name, and Open must refuse
  // it.
  EXPECT_FALSE(IconvConverter::Open("UTF-8", std::string_view("GBK\0x", 5)));
  auto latin = IconvConverter::Open("UTF-8", "ISO-8859-1");
  ASSERT_TRUE(latin);
  std::string out;
  // 0xE9 in ISO-8859-1 becomes the two UTF-8 bytes C3 A9.
  EXPECT_TRUE(latin->Convert("\xE9", out));
  EXPECT_EQ(out, "\xC3\xA9");
}

TEST(IconvConverterTest, StopsOrGoesOnAtAnUndefinedByte) {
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
  // The handler appends "<255>" for 0xFF, and conversion resumes with "cd". So a handler call
  // replaces exactly the one undefined byte.
  EXPECT_EQ(marked, "ab<255>cd");
}

TEST(IconvConverterTest, MovedFromTreatsEveryByteAsUndefined) {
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
