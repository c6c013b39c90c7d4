/*
 * Checks the folder listing used to pick pictures. ListPictureFolder puts subfolders first, then
 * the files whose name ends in the extension in any case, each group sorted by raw bytes, and
 * leaves out names starting with "."; ReadFolderNames lists every entry. It also checks that a
 * missing folder gives an error naming its path, and checks the ParentFolder and JoinFolder path
 * helpers.
 */
#include "plakor/config/PictureFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace plakor {
namespace {

constexpr const char* kGbkName = "\xD0\xC2\xCE\xC5\xC6\xB5\xB5\xC0.bmp";  // 新闻频道.bmp in GBK

// Folders get a trailing "/" so one list of strings compares both the name and the kind of each
// item.
std::vector<std::string> Names(const FolderRead& read) {
  std::vector<std::string> names;
  for (const FolderItem& item : read.items) names.push_back(item.name + (item.isFolder ? "/" : ""));
  return names;
}

TEST(PictureFolderTest, ListsSubfoldersThenThePicturesOfTheTypeByTheirOwnBytes) {
  testsupport::TempDir dir("picture-folder");
  // "jpg" lacks the ".jpg" ending and ".hidden.jpg" starts with a dot, so neither is listed; the
  // non-ASCII name sorts after "z.bmp" because its first byte is above 'z'.
  for (const char* name : {"a.jpg", "B.JPG", "c.gif", "notes.txt", ".hidden.jpg", "jpg", kGbkName, "z.bmp"}) {
    testsupport::WriteFile(dir.File(name), "x");
  }
  // The directory "pics.jpg" shows that folders are listed whatever their extension, and ".cache"
  // shows that hidden folders are skipped.
  for (const char* name : {"sub", ".cache", "pics.jpg"}) std::filesystem::create_directory(dir.File(name));
  struct Row {
    const char* extension;
    std::vector<std::string> listed;
  };
  const Row rows[] = {
      {".jpg", {"pics.jpg/", "sub/", "B.JPG", "a.jpg"}},
      {".gif", {"pics.jpg/", "sub/", "c.gif"}},
      {".bmp", {"pics.jpg/", "sub/", "z.bmp", kGbkName}},
  };
  for (const Row& row : rows) {
    const FolderRead read = ListPictureFolder(dir.Path(), row.extension);
    ASSERT_TRUE(read.Ok()) << read.error;
    EXPECT_EQ(Names(read), row.listed) << row.extension;
  }
  const FolderRead all = ReadFolderNames(dir.Path());
  // Eight files plus three folders make 11, with the hidden ones counted.
  EXPECT_EQ(all.items.size(), 11u) << "hidden names too, for a typed name";
}

TEST(PictureFolderTest, AFolderThatCannotBeReadSaysWhy) {
  testsupport::TempDir dir("picture-folder");
  const FolderRead read = ListPictureFolder(dir.File("gone"), ".jpg");
  EXPECT_FALSE(read.Ok());
  // The message must contain the path that was tried.
  EXPECT_NE(read.error.find(dir.File("gone")), std::string::npos) << read.error;
  EXPECT_TRUE(read.items.empty());
}

TEST(PictureFolderTest, ParentAndJoin) {
  const std::pair<const char*, const char*> parents[] = {
      {"/srv/ads", "/srv"}, {"/srv/ads/", "/srv"}, {"/srv", "/"}, {"/", "/"}, {"ads", "."}};
  // A trailing slash is dropped before the parent is taken; "/" is its own parent and a bare
  // name's parent is ".".
  for (const auto& [folder, parent] : parents) EXPECT_EQ(ParentFolder(folder), parent) << folder;
  EXPECT_EQ(JoinFolder("/srv/ads", "a.jpg"), "/srv/ads/a.jpg");
  // Joining onto "/" does not double the slash.
  EXPECT_EQ(JoinFolder("/", "srv"), "/srv");
}

}  // namespace
}  // namespace plakor
