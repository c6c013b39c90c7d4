#include "common/platform/FileChangeFollower.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "common/files/AtomicFileSave.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using platform::FileChangeFollower;
using testsupport::TempDir;
using testsupport::WaitUntil;

// Long enough that a check right after a change always comes before it.
constexpr auto kQuiet = 500ms;
constexpr auto kBound = 10s;

bool Pending(FileChangeFollower& follower) { return follower.NextCheck(kBound) < kBound; }

// Every way an operator or a window changes a followed file counts: a save
// by rename, a write in place, a removal, a new file, a chmod; each once the
// files are quiet, and once only.
TEST(FileChangeFollowerTest, EachKindOfChangeCountsOnceTheFilesAreQuiet) {
  TempDir dir("follower");
  TempDir pictures("follower-pictures");
  testsupport::WriteFile(dir.File("adv_config.ini"), "[system]\r\n");
  testsupport::WriteFile(pictures.File("a.jpg"), "jpeg");
  FileChangeFollower follower(kQuiet);
  follower.Follow({dir.File("adv_config.ini"), pictures.File("a.jpg"), dir.File("later.gif")});
  ASSERT_EQ(follower.Error(), "");

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"a save by rename",
       [&] { files::SaveFileAtomically(dir.File("adv_config.ini"), "[system]\r\ntotal_pic=1\r\n"); }},
      {"a write in place", [&] { testsupport::WriteFile(pictures.File("a.jpg"), "other jpeg"); }},
      {"a removal", [&] { std::remove(pictures.File("a.jpg").c_str()); }},
      {"a file that comes", [&] { testsupport::WriteFile(dir.File("later.gif"), "gif"); }},
      {"a chmod", [&] { ::chmod(dir.File("later.gif").c_str(), 0600); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    EXPECT_FALSE(Pending(follower));
    change.make();
    EXPECT_TRUE(Pending(follower));
    EXPECT_FALSE(follower.ChangedAndQuiet());  // not quiet yet
    EXPECT_TRUE(WaitUntil([&] { return follower.ChangedAndQuiet(); }, kBound));
    EXPECT_FALSE(follower.ChangedAndQuiet());  // once
  }
}

// Saves typed key by key give one answer, after the last of them.
TEST(FileChangeFollowerTest, ABurstOfSavesGivesOneAnswer) {
  TempDir dir("follower");
  FileChangeFollower follower(kQuiet);
  follower.Follow({dir.File("config.txt")});
  int answers = 0;
  for (int i = 0; i < 5; ++i) {
    files::SaveFileAtomically(dir.File("config.txt"), std::string(static_cast<std::size_t>(i), 'x'));
    answers += follower.ChangedAndQuiet() ? 1 : 0;
  }
  EXPECT_EQ(answers, 0);
  EXPECT_TRUE(WaitUntil([&] { return follower.ChangedAndQuiet(); }, kBound));
  EXPECT_FALSE(follower.ChangedAndQuiet());
}

// Other files of the folder (the window's temporary save files, the locks,
// files no ad names) are not followed; a new list replaces the old one.
TEST(FileChangeFollowerTest, OnlyTheFollowedFilesCount) {
  TempDir dir("follower");
  FileChangeFollower follower(kQuiet);
  follower.Follow({dir.File("adv_config.ini"), dir.File("old.jpg")});
  testsupport::WriteFile(dir.File(".adv_config.ini.save-abc123"), "half");
  testsupport::WriteFile(dir.File(".plakor.lock"), "1\n");
  testsupport::WriteFile(dir.File("notes.txt"), "x");
  EXPECT_FALSE(Pending(follower));

  follower.Follow({dir.File("adv_config.ini"), dir.File("new.jpg")});
  testsupport::WriteFile(dir.File("old.jpg"), "x");
  EXPECT_FALSE(Pending(follower));
  testsupport::WriteFile(dir.File("new.jpg"), "x");
  EXPECT_TRUE(Pending(follower));
}

// A data file linked elsewhere is saved where the link points.
TEST(FileChangeFollowerTest, ALinkedFileIsFollowedWhereItLives) {
  TempDir dir("follower");
  TempDir elsewhere("follower-elsewhere");
  testsupport::WriteFile(elsewhere.File("config.txt"), "x");
  ASSERT_EQ(::symlink(elsewhere.File("config.txt").c_str(), dir.File("config.txt").c_str()), 0);
  FileChangeFollower follower(kQuiet);
  follower.Follow({dir.File("config.txt")});
  files::SaveFileAtomically(dir.File("config.txt"), "y");  // replaces the link's target
  EXPECT_TRUE(Pending(follower));
}

// `--data-dir current` with `current` switched to a new release folder, as
// `ln -sfn rel-2 current` does it (a new link renamed over the old): the
// switch counts, and from then on the new folder is followed, the old one no more.
TEST(FileChangeFollowerTest, AFolderLinkSwitchedToANewReleaseIsFollowedThere) {
  TempDir dir("follower");
  for (const char* release : {"rel-1", "rel-2"}) {
    ASSERT_EQ(::mkdir(dir.File(release).c_str(), 0755), 0);
    testsupport::WriteFile(dir.File(std::string(release) + "/config.txt"), release);
  }
  ASSERT_EQ(::symlink("rel-1", dir.File("current").c_str()), 0);
  FileChangeFollower follower(kQuiet);
  follower.Follow({dir.File("current/config.txt")});
  ASSERT_EQ(follower.Error(), "");

  ASSERT_EQ(::symlink("rel-2", dir.File(".current.new").c_str()), 0);
  ASSERT_EQ(::rename(dir.File(".current.new").c_str(), dir.File("current").c_str()), 0);
  EXPECT_TRUE(Pending(follower));
  ASSERT_TRUE(WaitUntil([&] { return follower.ChangedAndQuiet(); }, kBound));

  testsupport::WriteFile(dir.File("rel-1/config.txt"), "old release, edited");
  EXPECT_FALSE(Pending(follower));
  testsupport::WriteFile(dir.File("rel-2/config.txt"), "new release, edited");
  EXPECT_TRUE(Pending(follower));
}

// The data folder removed and made anew: followed in the new folder.
TEST(FileChangeFollowerTest, AFolderRemovedAndMadeAnewIsFollowedAgain) {
  TempDir dir("follower");
  const std::string data = dir.File("data");
  ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
  testsupport::WriteFile(data + "/config.txt", "x");
  FileChangeFollower follower(kQuiet);
  follower.Follow({data + "/config.txt"});
  std::filesystem::remove_all(data);
  ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
  testsupport::WriteFile(data + "/config.txt", "y");
  ASSERT_TRUE(WaitUntil([&] { return follower.ChangedAndQuiet(); }, kBound));
  EXPECT_FALSE(Pending(follower));
  testsupport::WriteFile(data + "/config.txt", "z");
  EXPECT_TRUE(Pending(follower));
}

TEST(FileChangeFollowerTest, AFolderThatCannotBeWatchedIsNamed) {
  TempDir dir("follower");
  FileChangeFollower follower(kQuiet);
  follower.Follow({dir.File("missing/adv_config.ini"), dir.File("config.txt")});
  EXPECT_EQ(follower.Error().rfind("cannot follow changes in " + dir.File("missing") + ": ", 0), 0u)
      << follower.Error();
  testsupport::WriteFile(dir.File("config.txt"), "x");
  EXPECT_TRUE(Pending(follower));  // the others are still followed
}

}  // namespace
