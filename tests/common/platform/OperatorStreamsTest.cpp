// When a program counts its streams as the journal's.
#include "common/platform/OperatorStreams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/files/UniqueFd.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

TEST(OperatorStreamsTest, JournalStreamMustNameTheVeryFile) {
  testsupport::TempDir dir("operator-streams");
  files::UniqueFd fd(::open(dir.File("err").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd.Valid());
  struct stat status {};
  ASSERT_EQ(::fstat(fd.Get(), &status), 0);
  const std::string device = std::to_string(status.st_dev);
  const std::string inode = std::to_string(status.st_ino);
  struct Case {
    std::string value;
    bool journal;
  };
  for (const Case& c : {Case{device + ":" + inode, true},
                        Case{device + ":" + std::to_string(status.st_ino + 1), false},  // another file
                        Case{"9:42", false},                                           // inherited, stale
                        Case{device + ":" + inode + "x", false}, Case{"", false}, Case{"journal", false}}) {
    EXPECT_EQ(JournalStreamNames(c.value.c_str(), fd.Get()), c.journal) << c.value;
  }
  EXPECT_FALSE(JournalStreamNames(nullptr, fd.Get()));
}

}  // namespace
}  // namespace platform
