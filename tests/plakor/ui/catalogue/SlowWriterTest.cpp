// Runs inside a private network namespace (see scripts/netns-run).
// A writer that fills adv_config.ini in place in two pieces, with the window
// and a following sender watching the folder: neither writes in between,
// so every byte the writer wrote is in the file at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <QTreeWidget>

#include "tests/plakor/ui/catalogue/UiTestSupport.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "tests/support/ChildProcess.h"

namespace plakor::ui {
namespace {

using test::IniText;
using testsupport::ChildProcess;

constexpr int kHangMs = 20000;  // only a hang reaches it

// Writes `bytes` into the file as it is (same inode), truncating it first
// or appending, as an upload does.
void WriteInPlace(const std::string& path, const std::string& bytes, bool append) {
  const int fd = ::open(path.c_str(), O_WRONLY | (append ? O_APPEND : O_TRUNC));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Reads the sender's lines until one starts with `lead`.
bool WaitForLineStarting(ChildProcess& child, std::string_view lead) {
  for (;;) {
    const auto line = child.ReadLine();
    if (!line) return false;
    if (line->starts_with(lead)) return true;
  }
}

TEST(SlowWriterTest, AFileWrittenInPlaceInTwoPiecesKeepsEveryByte) {
  testsupport::TempDir dir;
  test::WritePicture(dir.File("a.bmp"));
  test::WritePicture(dir.File("b.bmp"));
  const std::string ini = dir.File("adv_config.ini");
  const std::string head = IniText({"[system]", "total_pic=2", "ad_version=4", "bitrate=50", "[pic-1]",
                                    "path=a.bmp", "name=First", "adv_type=0", "[pic-2]", "path=b.bmp",
                                    "adv_type=0"});
  const std::string tail = IniText({"name=Second", "text1=hello", "text2=world", "pos_x=120", "pos_y=80",
                                    "duration=9", "stb_type=1"});
  test::WriteFile(ini, head + IniText({"name=Old", "text1=old"}));

  ChildProcess sender(PLAKOR_BINARY, {"--headless", "--follow", "--data-dir", dir.Path()});
  ASSERT_TRUE(WaitForLineStarting(sender, "Sending :b.bmp")) << sender.Err();
  test::Window window(dir);
  QTreeWidget* tree = window.Catalogue().Tree();
  QTreeWidgetItem* channelNode = window.Catalogue().TypeNode(AdType::kChannel);
  ASSERT_EQ(channelNode->childCount(), 2);
  test::LeftClick(tree, channelNode->child(1));
  ASSERT_EQ(window.Editor().BoundEntry(), 2);

  // The first piece: entry 2 has its path and type, nothing more yet.
  WriteInPlace(ini, head, false);
  QTRY_VERIFY_WITH_TIMEOUT(channelNode->childCount() == 2 && channelNode->child(1)->text(0) == "b.bmp", kHangMs);
  ASSERT_TRUE(WaitForLineStarting(sender, "Reloaded: ")) << "the sender read the first piece";
  EXPECT_EQ(test::ReadFile(ini), head) << "nothing written between the pieces";

  WriteInPlace(ini, tail, true);
  QTRY_VERIFY_WITH_TIMEOUT(channelNode->childCount() == 2 && channelNode->child(1)->text(0) == "Second", kHangMs);
  ASSERT_TRUE(WaitForLineStarting(sender, "Reloaded: ")) << "the sender read the whole file";
  EXPECT_EQ(test::ReadFile(ini), head + tail) << "every byte the writer wrote";
}

}  // namespace
}  // namespace plakor::ui
