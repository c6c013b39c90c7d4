/*
 * Checks that a SentRecord keeps one version and one content value in a small key=value file. The
 * file is named by its SentRecordFormat, which also names the version key. Load reports either the
 * content or an Absent reason for why there is none. ChangedUnderSameVersion compares a loaded
 * record with new values.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/files/SentRecord.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace files {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// File name and version key shared by the first two tests; the third field, file_version, takes
// its key from neither.
constexpr SentRecordFormat kAds{".plakor.sent", "ad_version"};

TEST(SentRecordTest, StoresAndLoadsInTheFormatItNames) {
  TempDir dir;
  const SentRecord record(dir.Path(), kAds);
  EXPECT_EQ(record.Path(), dir.File(".plakor.sent"));
  // Before anything is stored, Load returns no content and kNone, which is distinct from a file
  // that exists but cannot be used.
  const SentRecord::Loaded none = record.Load();
  EXPECT_FALSE(none.content);
  EXPECT_EQ(none.absent, SentRecord::Absent::kNone);

  // The content is written as sixteen lowercase hex digits with leading zeros, so
  // 0x00abcdef01234567 becomes "00abcdef01234567".
  ASSERT_TRUE(record.Store({17, 0x00ab'cdef'0123'4567ull}).Ok());
  EXPECT_EQ(ReadFile(record.Path()), "ad_version=17\ncontent=00abcdef01234567\n");
  EXPECT_EQ(record.Load().content, (SentContent{17, 0x00ab'cdef'0123'4567ull}));

  // A second format in the same folder writes its own file under its own key, and the first record
  // reads back unchanged.
  const SentRecord other(dir.Path(), {".tidewell.sent", "version"});
  ASSERT_TRUE(other.Store({3, 1}).Ok());
  EXPECT_EQ(ReadFile(other.Path()), "version=3\ncontent=0000000000000001\n");
  EXPECT_EQ(record.Load().content, (SentContent{17, 0x00ab'cdef'0123'4567ull}));  // untouched

  // The data file's own version, where it is kept, comes back after a restart.
  ASSERT_TRUE(record.Store({4, 9, 0}).Ok());
  // The third field is written even when it is zero, so a stored 0 stays distinct from a record
  // that has no file_version at all.
  EXPECT_EQ(ReadFile(record.Path()), "ad_version=4\ncontent=0000000000000009\nfile_version=0\n");
  EXPECT_EQ(record.Load().content, (SentContent{4, 9, 0}));
}

TEST(SentRecordTest, WhatItCannotTakeIsNamed) {
  TempDir dir;
  const SentRecord record(dir.Path(), kAds);
  struct Case {
    const char* text;
    SentRecord::Absent absent;
  };
  // Each text here, down to an empty file, must load with no content and be reported as
  // kMalformed.
  const Case cases[] = {
      {"ad_version=32\ncontent=1\n", SentRecord::Absent::kMalformed},
      {"ad_version=-1\ncontent=1\n", SentRecord::Absent::kMalformed},
      {"version=3\ncontent=1\n", SentRecord::Absent::kMalformed},  // another program's key
      {"ad_version=3\n", SentRecord::Absent::kMalformed},
      {"", SentRecord::Absent::kMalformed},
  };
  for (const Case& c : cases) {
    WriteFile(record.Path(), c.text);
    const SentRecord::Loaded loaded = record.Load();
    EXPECT_FALSE(loaded.content) << c.text;
    EXPECT_EQ(loaded.absent, c.absent) << c.text;
  }
  std::filesystem::remove(record.Path());
  // A directory put where the file belongs cannot be read as text at all, so Load must report
  // kUnreadable rather than kMalformed.
  std::filesystem::create_directory(record.Path());
  EXPECT_EQ(record.Load().absent, SentRecord::Absent::kUnreadable);
}

// A change counts only when there is a previous record, its version equals the new one and its
// content differs; {1,5} followed by {1,6} is the only true case.
TEST(SentRecordTest, ChangedUnderSameVersion) {
  EXPECT_FALSE(ChangedUnderSameVersion(std::nullopt, {1, 5}));
  EXPECT_FALSE(ChangedUnderSameVersion(SentContent{1, 5}, {1, 5}));
  EXPECT_FALSE(ChangedUnderSameVersion(SentContent{1, 5}, {2, 6}));
  EXPECT_TRUE(ChangedUnderSameVersion(SentContent{1, 5}, {1, 6}));
}

}  // namespace
}  // namespace files
