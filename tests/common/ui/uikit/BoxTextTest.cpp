#include "common/ui/uikit/BoxText.h"

#include <gtest/gtest.h>

#include <string>

namespace uikit {
namespace {

TEST(BoxTextTest, GbkRoundTripAndRefusal) {
  const std::string bytes = "CCTV-1 \xD7\xDB\xBA\xCF";  // "综合" in GBK
  const QString text = FromGbk(bytes);
  EXPECT_EQ(text, QStringLiteral("CCTV-1 综合"));
  EXPECT_EQ(ToGbk(text), bytes);
  EXPECT_FALSE(ToGbk(QStringLiteral("\U0001F600")).has_value());
  EXPECT_EQ(FromGbk("a\xFF"), QStringLiteral("a\uFFFD"));
}

TEST(BoxTextTest, Utf8WhenItIsElseGbk) {
  // A reader message or status line: UTF-8 when it is, else a file's GBK bytes.
  EXPECT_EQ(FromUtf8OrGbk("\xE9\x94\x99"), QStringLiteral("\u9519"));
  EXPECT_EQ(FromUtf8OrGbk("\xD7\xDB\xBA\xCF"), QStringLiteral("综合"));
  EXPECT_EQ(FromUtf8OrGbk("play list\r\n"), QStringLiteral("play list\r\n"));
}

}  // namespace
}  // namespace uikit
