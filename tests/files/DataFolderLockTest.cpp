/*
 * Checks that DataFolderLock grants a data folder to one instance per program name, and that a
 * second lock with the same name reports kBusy with a message naming the folder. A different
 * program name is held independently, destroying the lock releases it, and a folder that does not
 * exist yields kNoLock with the lock file's path and the system error.
 */
#include "files/DataFolderLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"

namespace files {
namespace {

using State = DataFolderLock::State;

// flock locks belong to an open file, so two locks in one process stand for
// two instances.
TEST(DataFolderLockTest, OneInstanceOfEachProgramPerFolder) {
  testsupport::TempDir dir("folder-lock");
  {
    const DataFolderLock first(dir.Path(), "plakor");
    EXPECT_EQ(first.GetState(), State::kHeld);
    const DataFolderLock second(dir.Path(), "plakor");
    EXPECT_EQ(second.GetState(), State::kBusy);
    EXPECT_NE(second.Describe().find("another plakor already uses the data folder " + dir.Path()),
              std::string::npos)
        << second.Describe();
    // Each program name has its own lock file, .<name>.lock as the error text shows, so tidewell
    // does not clash with plakor.
    const DataFolderLock other(dir.Path(), "tidewell");
    EXPECT_EQ(other.GetState(), State::kHeld);
  }
  EXPECT_EQ(DataFolderLock(dir.Path(), "plakor").GetState(), State::kHeld);  // released
}

TEST(DataFolderLockTest, AFolderWithoutRoomForTheLockIsNamed) {
  testsupport::TempDir dir("folder-lock");
  const DataFolderLock lock(dir.File("missing"), "tidewell");
  EXPECT_EQ(lock.GetState(), State::kNoLock);
  EXPECT_NE(lock.Describe().find(dir.File("missing") + "/.tidewell.lock: No such file or directory"),
            std::string::npos)
      << lock.Describe();
}

}  // namespace
}  // namespace files
