#include "common/files/AtomicFileSave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/ScopedUnprivileged.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace files {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(AtomicFileSaveTest, ReplacesTheFileAndKeepsItsPermissions) {
  TempDir dir("atomic-save");
  const std::string path = dir.File("config.txt");
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(SaveFileAtomically(path, "new").Ok());
  EXPECT_EQ(ReadFile(path), "new");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"config.txt"});
}

// A rename needs only the folder's rights: a file the process may not write
// must still not be replaced, and says why.
TEST(AtomicFileSaveTest, RefusesToReplaceAFileTheProcessMayNotWrite) {
  TempDir dir("atomic-save");
  ::chmod(dir.Path().c_str(), 0777);
  const std::string path = dir.File("adv_config.ini");
  WriteFile(path, "old");
  ::chmod(path.c_str(), ::geteuid() == 0 ? 0644 : 0444);  // another user's file, or a read-only one of ours
  {
    testsupport::ScopedUnprivileged nobody;
    ASSERT_TRUE(nobody.Ok());
    const SaveOutcome saved = SaveFileAtomically(path, "new");
    EXPECT_EQ(saved.fault, SaveFault::kNotWritable);
    EXPECT_NE(saved.Describe(path).find("Permission denied"), std::string::npos) << saved.Describe(path);
  }
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"adv_config.ini"});
}

// The file keeps its group where the process may give it; where it may not,
// the new group gets no more than others had on the old file.
TEST(AtomicFileSaveTest, KeepsTheGroupOrNarrowsTheGroupsRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other groups and users";
  TempDir dir("atomic-save");
  ::chmod(dir.Path().c_str(), 0777);
  const std::string kept = dir.File("kept.ini");
  WriteFile(kept, "old");
  ASSERT_EQ(::chown(kept.c_str(), 0, 4), 0);  // a group besides root's own
  ::chmod(kept.c_str(), 0640);
  ASSERT_TRUE(SaveFileAtomically(kept, "new").Ok());
  struct stat info {};
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, 4u);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  const std::string shared = dir.File("shared.ini");
  WriteFile(shared, "old");
  ASSERT_EQ(::chown(shared.c_str(), 0, 4), 0);
  ::chmod(shared.c_str(), 0656);  // others may write: nobody may save it
  {
    testsupport::ScopedUnprivileged nobody;
    ASSERT_TRUE(nobody.Ok());
    ASSERT_TRUE(SaveFileAtomically(shared, "new").Ok());
  }
  ASSERT_EQ(::stat(shared.c_str(), &info), 0);
  EXPECT_EQ(ReadFile(shared), "new");
  EXPECT_NE(info.st_gid, 4u);
  EXPECT_EQ(info.st_mode & 0777, 0646u) << "group rights narrowed to what group and others both had";
}

// A data file kept elsewhere and linked into the data folder: the link stays
// a link and the file it points to gets the new contents.
TEST(AtomicFileSaveTest, SavesThroughASymlinkIntoItsTarget) {
  TempDir dir("atomic-save");
  ASSERT_EQ(::mkdir(dir.File("real").c_str(), 0755), 0);
  const std::string target = dir.File("real/adv_config.ini");
  WriteFile(target, "old");
  const std::string link = dir.File("adv_config.ini");
  ASSERT_EQ(::symlink("real/adv_config.ini", link.c_str()), 0);

  const SaveOutcome saved = SaveFileAtomically(link, "new");
  ASSERT_TRUE(saved.Ok()) << saved.Describe(link);
  EXPECT_EQ(saved.target, dir.Path() + "/real/adv_config.ini");
  struct stat info {};
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(target), "new");
}

TEST(AtomicFileSaveTest, AFailedSaveLeavesTheOldFileAndNamesTheReason) {
  TempDir dir("atomic-save");
  const std::string path = dir.File("missing-folder/config.txt");
  const SaveOutcome saved = SaveFileAtomically(path, "new");
  EXPECT_EQ(saved.fault, SaveFault::kCreateFailed);
  EXPECT_NE(saved.Describe(path).find(path), std::string::npos);
  EXPECT_NE(saved.Describe(path).find("No such file or directory"), std::string::npos);

  // A folder where the file should be: the rename fails, nothing is left over.
  ASSERT_EQ(::mkdir(dir.File("config.txt").c_str(), 0755), 0);
  WriteFile(dir.File("config.txt/inside"), "x");
  EXPECT_EQ(SaveFileAtomically(dir.File("config.txt"), "new").fault, SaveFault::kRenameFailed);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"config.txt"});
}

TEST(AtomicFileSaveTest, StaleTemporaryFilesOfOurPatternAreRemoved) {
  TempDir dir("atomic-save");
  const std::string path = dir.File("config.txt");
  WriteFile(path, "list");
  const std::vector<std::string> stale = {".config.txt.save-Ab12Cd", ".config.txt.save-000000"};
  const std::vector<std::string> kept = {"config.txt.save-Ab12Cd",  // not hidden
                                         ".config.txt.save-Ab12C",  // too short
                                         ".config.txt.save-Ab12Cd~", ".other.txt.save-Ab12Cd",
                                         "config.txt.bak"};
  for (const auto& name : stale) WriteFile(dir.File(name), "half");
  for (const auto& name : kept) WriteFile(dir.File(name), "mine");

  EXPECT_EQ(RemoveStaleSaveFiles(path), 2);
  std::vector<std::string> expected = kept;
  expected.push_back("config.txt");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> entries = dir.Entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, expected);
}

}  // namespace
}  // namespace files
