#include "common/files/DataFolderLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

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
    const DataFolderLock other(dir.Path(), "tidewell");
    EXPECT_EQ(other.GetState(), State::kHeld);
  }
  EXPECT_EQ(DataFolderLock(dir.Path(), "plakor").GetState(), State::kHeld);  // released
}

// One sender and one editor per folder: a window opened while a service
// sends only edits, and learns the sender's process id.
TEST(DataFolderLockTest, OneSenderAndOneEditorPerFolder) {
  using Role = DataFolderLock::Role;
  testsupport::TempDir dir("folder-lock");
  const std::string config = dir.File("adv_config.ini");
  {
    const auto service = ClaimDataFolder(config, "plakor", stderr);
    ASSERT_TRUE(service.has_value());
    EXPECT_EQ(DataFolderLock(dir.Path(), "plakor", Role::kSender).GetState(), State::kBusy);

    const auto window = ClaimDataFolderForEditing(config, "plakor", stderr);
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(window->EditsOnly());
    EXPECT_EQ(window->senderProcess, ::getpid());
    EXPECT_EQ(files::EditingOnlyText(window->senderProcess),
              "editing; the stream is sent by process " + std::to_string(::getpid()));

    const DataFolderLock secondEditor(dir.Path(), "plakor", Role::kEditor);
    EXPECT_EQ(secondEditor.GetState(), State::kBusy);
    EXPECT_NE(secondEditor.Describe().find("another plakor already uses the data folder " +
                                           dir.Path() + " for editing"),
              std::string::npos)
        << secondEditor.Describe();
  }
  {
    // No sender: the window sends too, and a service then finds the folder taken.
    const auto window = ClaimDataFolderForEditing(config, "plakor", stderr);
    ASSERT_TRUE(window.has_value());
    EXPECT_FALSE(window->EditsOnly());
    EXPECT_FALSE(ClaimDataFolder(config, "plakor", stderr).has_value());
    EXPECT_FALSE(ClaimDataFolderForEditing(config, "plakor", stderr).has_value());
  }
  EXPECT_EQ(files::EditingOnlyText(std::nullopt), "editing; the stream is sent by another process");
}

// A save under way belongs to the editor: a sender that starts meanwhile
// leaves its temporary file alone; with no editor it clears it.
TEST(DataFolderLockTest, ASenderClearsStaleSavesOnlyWithoutAnEditor) {
  testsupport::TempDir dir("folder-lock");
  const std::string config = dir.File("config.txt");
  const std::string saving = dir.File(".config.txt.save-k1LLed");
  testsupport::WriteFile(saving, "half");
  {
    const DataFolderLock editor(dir.Path(), "tidewell", DataFolderLock::Role::kEditor);
    ASSERT_TRUE(ClaimDataFolder(config, "tidewell", stderr).has_value());
    EXPECT_TRUE(std::filesystem::exists(saving));
  }
  ASSERT_TRUE(ClaimDataFolder(config, "tidewell", stderr).has_value());
  EXPECT_FALSE(std::filesystem::exists(saving));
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
