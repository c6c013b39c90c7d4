/*
 * Checks OwnFolder, which saves and reads files named relative to one folder. A save replaces the
 * file and leaves no temporary file beside it. A symbolic link in the file's place is refused on
 * both save and read with kIsLink, and the link and its target are left as they were. A missing
 * folder makes Valid false, while Save and Read still return faults that name the cause.
 */
#include "common/files/OwnFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace files {
namespace {

using testsupport::TempDir;

TEST(OwnFolderTest, SavesAndReadsAFileOfItsOwn) {
  TempDir dir("own-folder");
  const OwnFolder folder(dir.Path());
  ASSERT_TRUE(folder.Valid());
  ASSERT_TRUE(folder.Save(".plakor.sent", "ad_version=1\n").Ok());
  // The second save replaces the first, so the read must return version 2.
  ASSERT_TRUE(folder.Save(".plakor.sent", "ad_version=2\n").Ok());
  std::string text;
  ASSERT_TRUE(folder.Read(".plakor.sent", 256, text).Ok());
  EXPECT_EQ(text, "ad_version=2\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{".plakor.sent"});  // no temporary file left
}

// A link planted where the program keeps its own file (the folder is
// writable by a group; the program may run as root) is never followed:
// its target, here a private stand-in for a system file, stays as it was.
TEST(OwnFolderTest, ALinkInPlaceOfItsOwnFileIsRefusedAndItsTargetUntouched) {
  TempDir dir("own-folder");
  TempDir system("own-folder-system");
  const std::string passwd = system.File("passwd");
  testsupport::WriteFile(passwd, "root:x:0:0:root:/root:/bin/bash\n");
  ::chmod(passwd.c_str(), 0644);
  const std::string link = dir.File(".plakor.sent");
  ASSERT_EQ(::symlink(passwd.c_str(), link.c_str()), 0);

  const OwnFolder folder(dir.Path());
  const SaveOutcome saved = folder.Save(".plakor.sent", "ad_version=1\n");
  EXPECT_EQ(saved.fault, SaveFault::kIsLink);
  EXPECT_EQ(saved.Describe(link), "not saved: " + link +
                                      " is a symbolic link: a file the program keeps for itself is "
                                      "never followed; remove the link");
  std::string text = "untouched";
  const ReadOutcome read = folder.Read(".plakor.sent", 256, text);
  EXPECT_EQ(read.fault, ReadFault::kIsLink);
  // The read's refusal text is LinkRefusedText itself, while the save's text is wrapped in its own
  // not-saved sentence.
  EXPECT_EQ(read.Describe(link), LinkRefusedText(link));
  EXPECT_EQ(text, "untouched");

  EXPECT_EQ(testsupport::ReadFile(passwd), "root:x:0:0:root:/root:/bin/bash\n");
  struct stat info {};
  ASSERT_EQ(::stat(passwd.c_str(), &info), 0);
  // The 07777 mask also covers the setuid, setgid and sticky bits, so any change to the target's
  // mode would show.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{".plakor.sent"});
}

TEST(OwnFolderTest, AMissingFolderIsNamedOnSaveAndRead) {
  TempDir dir("own-folder");
  const OwnFolder folder(dir.File("missing"));
  EXPECT_FALSE(folder.Valid());
  // Save is still allowed on an invalid folder and reports kCreateFailed with the system's reason.
  const SaveOutcome saved = folder.Save(".plakor.sent", "x");
  EXPECT_EQ(saved.fault, SaveFault::kCreateFailed);
  EXPECT_NE(saved.Describe(folder.PathOf(".plakor.sent")).find("No such file or directory"),
            std::string::npos);
  std::string text;
  EXPECT_EQ(folder.Read(".plakor.sent", 256, text).fault, ReadFault::kOpenFailed);
}

}  // namespace
}  // namespace files
