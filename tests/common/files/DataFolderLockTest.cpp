#include "common/files/DataFolderLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "tests/support/ScopedUnprivileged.h"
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

// No lock at all: the sender refuses to start rather than run unguarded.
TEST(DataFolderLockTest, AFolderThatCannotBeLockedIsRefused) {
  testsupport::TempDir dir("folder-lock");
  const DataFolderLock lock(dir.File("missing"), "tidewell");
  EXPECT_EQ(lock.GetState(), State::kNoLock);
  EXPECT_EQ(lock.Describe(), "cannot lock the data folder " + dir.File("missing") +
                                 ": No such file or directory; refusing to run without a guard "
                                 "against a second instance");
  EXPECT_FALSE(ClaimDataFolder(dir.File("missing/config.txt"), "tidewell", stderr).has_value());
}

// Whatever state the lock file is in, a second sender never runs beside the
// first: where the file cannot serve, the folder itself is locked.
TEST(DataFolderLockTest, ASecondSenderNeverRunsBesideTheFirstWhateverTheLockFile) {
  struct Case {
    const char* name;
    void (*prepare)(const testsupport::TempDir& dir, const std::string& target);
    bool unprivileged;  // the senders run as an ordinary user
    const char* fallbackNote;  // part of the warning; empty: the lock file serves
  };
  const auto makeLink = [](const testsupport::TempDir& dir, const std::string& target) {
    ASSERT_EQ(::symlink(target.c_str(), dir.File(".plakor.lock").c_str()), 0);
  };
  const auto makeFolder = [](const testsupport::TempDir& dir, const std::string&) {
    ASSERT_EQ(::mkdir(dir.File(".plakor.lock").c_str(), 0755), 0);
  };
  const auto makeUnreadable = [](const testsupport::TempDir& dir, const std::string&) {
    // Left by a user with umask 077 (root here; the senders run as nobody).
    testsupport::WriteFile(dir.File(".plakor.lock"), "1\n");
    ::chmod(dir.File(".plakor.lock").c_str(), 0600);
  };
  const auto makeReadOnly = [](const testsupport::TempDir& dir, const std::string&) {
    ::chmod(dir.Path().c_str(), 0555);
  };
  const auto nothing = [](const testsupport::TempDir&, const std::string&) {};
  const Case cases[] = {
      {"a fresh folder", nothing, false, ""},
      {"a symbolic link", makeLink, false, "is a symbolic link"},
      {"a folder", makeFolder, false, "Is a directory"},
      {"unreadable", makeUnreadable, true, "Permission denied"},
      {"a read-only folder", makeReadOnly, true, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir("folder-lock");
    testsupport::TempDir elsewhere("folder-lock-target");
    ::chmod(dir.Path().c_str(), 0777);
    const std::string target = elsewhere.File("passwd");
    testsupport::WriteFile(target, "root:x:0:0\n");
    c.prepare(dir, target);
    {
      std::optional<testsupport::ScopedUnprivileged> user;
      if (c.unprivileged) {
        user.emplace();
        ASSERT_TRUE(user->Ok());
      }
      const DataFolderLock first(dir.Path(), "plakor");
      ASSERT_EQ(first.GetState(), State::kHeld) << first.Describe();
      EXPECT_NE(first.FallbackNote().find(c.fallbackNote), std::string::npos) << first.FallbackNote();
      EXPECT_EQ(first.FallbackNote().empty(), std::string(c.fallbackNote).empty());
      const DataFolderLock second(dir.Path(), "plakor");
      EXPECT_EQ(second.GetState(), State::kBusy) << second.Describe();
      EXPECT_EQ(second.HolderProcess(), ::getpid());
      EXPECT_FALSE(ClaimDataFolder(dir.File("adv_config.ini"), "plakor", stderr).has_value());
    }
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(testsupport::ReadFile(target), "root:x:0:0\n");
  }
}

// A sender that uses the lock file keeps out one that cannot: a user's
// sender beside the service's, whose lock file it may not open.
TEST(DataFolderLockTest, ASenderThatCannotOpenTheLockFileIsKeptOutByOneThatCan) {
  testsupport::TempDir dir("folder-lock");
  ::chmod(dir.Path().c_str(), 0777);
  const DataFolderLock service(dir.Path(), "plakor");
  ASSERT_EQ(service.GetState(), State::kHeld);
  ::chmod(dir.File(".plakor.lock").c_str(), 0600);
  testsupport::ScopedUnprivileged user;
  ASSERT_TRUE(user.Ok());
  const DataFolderLock second(dir.Path(), "plakor");
  EXPECT_EQ(second.GetState(), State::kBusy);
  EXPECT_NE(second.Describe().find("Permission denied"), std::string::npos) << second.Describe();
  // Tidewell's own lock file serves, so it still shares the folder.
  EXPECT_EQ(DataFolderLock(dir.Path(), "tidewell").GetState(), State::kHeld);
}

// The window names the process that really holds the folder, not an id a
// holder long gone left in a lock file it could not rewrite.
TEST(DataFolderLockTest, TheHolderIsNamedFromTheKernelNotFromTheFile) {
  testsupport::TempDir dir("folder-lock");
  const std::string config = dir.File("adv_config.ini");
  const auto service = ClaimDataFolder(config, "plakor", stderr);
  ASSERT_TRUE(service.has_value());
  testsupport::WriteFile(dir.File(".plakor.lock"), "1\n");  // a stale id
  const auto window = ClaimDataFolderForEditing(config, "plakor", stderr);
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->senderProcess, ::getpid());
}

// The guard moves with a data folder named through a link.
TEST(DataFolderLockTest, CoversTheFolderItWasTakenOnOnly) {
  testsupport::TempDir dir("folder-lock");
  std::filesystem::create_directory(dir.File("rel-1"));
  std::filesystem::create_directory(dir.File("rel-2"));
  std::filesystem::create_directory_symlink("rel-1", dir.File("current"));
  const DataFolderLock lock(dir.File("current"), "plakor");
  ASSERT_EQ(lock.GetState(), State::kHeld);
  EXPECT_TRUE(lock.Covers(dir.File("current")));
  EXPECT_TRUE(lock.Covers(dir.File("rel-1")));
  std::filesystem::remove(dir.File("current"));
  std::filesystem::create_directory_symlink("rel-2", dir.File("current"));
  EXPECT_FALSE(lock.Covers(dir.File("current")));
}

}  // namespace
}  // namespace files
