/*
 * Checks the text helpers used for reading ini lines: a number parse that follows C atoi but
 * clamps instead of overflowing, the set of blank bytes used for trimming, and how a header line
 * yields its section name. Each test runs a table of inputs and prints the input that failed.
 */
#include "plakor/config/IniText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace plakor {
namespace {

using namespace std::string_literals;

TEST(AtoiText, FollowsCAtoiAndClampsOnOverflow) {
  struct Case {
    std::string text;
    int expected;
  };
  const Case cases[] = {
      {"42", 42},
      {"  \t\n\v\f\r-17", -17},
      {"+8", 8},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"+-3", 0},
      {" - 3", 0},
      {"007", 7},
      {"3 4", 3},
      {"\xA0" "5", 0},  // 0xA0 is not blank in the C locale
      {"9\0" "9"s, 9},  // a NUL ends the digits
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", INT_MAX},
      {"-2147483649", INT_MIN},
      {"99999999999999999999999999", INT_MAX},
      {"-99999999999999999999999999", INT_MIN},
  };
  // For the NUL case the std::string keeps all three bytes, so the parse must stop at the NUL and
  // not read the second 9.
  for (const auto& c : cases) EXPECT_EQ(AtoiText(c.text), c.expected) << c.text;
}

TEST(IniText, BlanksAreTheCLocaleSpaceClassOnly) {
  // Every byte value is checked, so a blank set that followed the current locale or counted 0xA0
  // as blank would fail here.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool blank = byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' ||
                       byte == '\f' || byte == '\r';
    EXPECT_EQ(IsBlank(c), blank) << byte;
  }
  EXPECT_EQ(TrimBlanks(" \t a b \r\n"), "a b");
  // High bytes at either end are kept, since only the six C blanks are trimmed.
  EXPECT_EQ(TrimBlanks("\xA0x\xA0"), "\xA0x\xA0");
  EXPECT_EQ(TrimBlanks("   "), "");
}

TEST(IniText, HeaderNameOf) {
  struct Case {
    std::string line;
    bool header;
    std::string name;
  };
  // The name runs from the first "[" to the first "]" after it, trimmed, and text after "]" is
  // ignored; a line without "]" is still a header, with an empty name; a line is a header only
  // when its first non-blank byte is "[".
  const Case cases[] = {
      {"[system]", true, "system"},
      {" \t[  pic-1 \t] trailing text", true, "pic-1"},
      {"[no close", true, ""},
      {"[]", true, ""},
      {"[a[b]c]", true, "a[b"},
      {"x[a]", false, ""},
      {"", false, ""},
      {"key=[a]", false, ""},
  };
  for (const auto& c : cases) {
    const auto name = HeaderNameOf(c.line);
    EXPECT_EQ(name.has_value(), c.header) << c.line;
    if (name) {
      EXPECT_EQ(*name, c.name) << c.line;
    }
  }
}

}  // namespace
}  // namespace plakor
