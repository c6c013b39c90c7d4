#include "common/files/StatusFile.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace files {
namespace {

TEST(StatusFileTest, FieldsComeBackAsWrittenOneLineEach) {
  const struct {
    StatusFields written;
    StatusFields read;
  } rows[] = {
      {{{"pid", "42"}, {"status", "on air: 2 ads, ad_version 3"}},
       {{"pid", "42"}, {"status", "on air: 2 ads, ad_version 3"}}},
      {{{"status", "a=b"}}, {{"status", "a=b"}}},                  // only the first '=' splits
      {{{"status", "two\nlines\r\n"}}, {{"status", "two lines  "}}},  // never a line of its own
      {{{"empty", ""}}, {{"empty", ""}}},
      {{}, {}},
  };
  for (const auto& row : rows) {
    testsupport::TempDir dir;
    ASSERT_TRUE(WriteStatusFile(dir.File(".status"), row.written).Ok());
    const auto read = ReadStatusFile(dir.File(".status"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, row.read);
  }
}

TEST(StatusFileTest, ReadingTakesCrLfSkipsOddLinesAndTellsAMissingFile) {
  EXPECT_EQ(ParseStatus("state=sending\r\nnot a field\r\n\r\npid=7"),
            (StatusFields{{"state", "sending"}, {"pid", "7"}}));
  EXPECT_EQ(StatusValue({{"state", "stopped"}}, "state"), "stopped");
  EXPECT_EQ(StatusValue({{"state", "stopped"}}, "pid"), "");
  testsupport::TempDir dir;
  EXPECT_FALSE(ReadStatusFile(dir.File("none")).has_value());
}

}  // namespace
}  // namespace files
