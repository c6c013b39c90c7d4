// The channel pane: what it lists, what it tells, what ticking stores.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "tests/plakor/ui/catalogue/UiTestSupport.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/channels/ChannelPaneReader.h"
#include "plakor/ui/editor/CPlakorView.h"

namespace plakor::ui {
namespace {

using test::ChannelList;
using test::ChildrenOf;
using test::IniText;
using test::Window;
using testsupport::TempDir;
using test::Children;

// kNews carries two fields after its remark and kSport none, so the rows below show that records
// of both lengths are read.
const std::string kNews = "@mcast:101:News:239.1.1.5:5000:x:1:0#";
const std::string kSport = "@mcast:205:Sport:239.1.1.6:5000:y#";
// The exact text the pane shows for a record with too few fields; the tests compare it whole,
// after a "Line N: " prefix.
const QString kIncomplete = QString::fromUtf8("参数不完整,正确的格式:@mcast:1:name:multicast:port:note#,缺参数");

// Each row feeds raw bytes to ReadChannelPane and compares the names read and the kinds of
// message, in order. An incomplete record or a bad address ends reading, so the records after it
// are dropped. An unknown key only adds a message, and reading goes on past it. Lines with no @ or
// no colon are skipped with no message, and a GBK name comes back as its raw bytes.
TEST(ChannelPaneReaderTest, ReadsNamesAndStopsWhereThePaneStops) {
  using Kind = ChannelPaneMessage::Kind;
  struct Row {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    std::vector<Kind> messages;
  };
  const Row rows[] = {
      {"news and sport", ChannelList({kNews, kSport}), {"News", "Sport"}, {}},
      {"LF line ends", "IPTV multicast IP List\n" + kNews + "\n", {"News"}, {}},
      {"empty remark and group", ChannelList({"@mcast:302:Z:224.1.3.2:6000::3:0#"}), {"Z"}, {}},
      {"empty file", "", {}, {Kind::kEmptyFile}},
      {"bad header", "IPTV list\r\n" + kNews + "\r\n", {}, {Kind::kBadHeader}},
      {"missing remark", ChannelList({kNews, "@mcast:1:A:239.1.1.1:5000", kSport}), {"News"}, {Kind::kIncomplete}},
      {"bad address", ChannelList({kNews, "@mcast:1:A:300.1.1.1:5000:x#", kSport}), {"News"}, {Kind::kBadAddress}},
      {"broadcast address", ChannelList({"@mcast:1:A:255.255.255.255:5000:x#"}), {}, {Kind::kBadAddress}},
      {"unknown key", ChannelList({"@foo:1#", kNews}), {"News"}, {Kind::kUnknownKey}},
      {"reading ends at @end", ChannelList({kNews}) + kSport + "\r\n", {"News"}, {}},
      {"lines without @ or :", ChannelList({"news", "@nothing", kSport}), {"Sport"}, {}},
      {"GBK name", ChannelList({"@mcast:1:\xD6\xD0\xCE\xC4:239.1.1.1:5000:x#"}), {"\xD6\xD0\xCE\xC4"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ChannelPaneRead read = ReadChannelPane(row.bytes);
    EXPECT_EQ(read.names, row.names);
    std::vector<Kind> kinds;
    // Only the kinds are compared in the loop; the detail text is checked once, after it.
    for (const auto& message : read.messages) kinds.push_back(message.kind);
    EXPECT_EQ(kinds, row.messages);
  }
  // For an unknown key the detail is the key alone, without the @ or its value.
  EXPECT_EQ(ReadChannelPane(ChannelList({"@foo:1#"})).messages.at(0).detail, "foo");
}

// Each test writes its files into its own temporary folder. A Window built on that folder reads
// config.txt for the channels and adv_config.ini for the catalogue.
class ChannelPaneTest : public ::testing::Test {
 protected:
  void WriteChannels(std::string_view bytes) { test::WriteFile(dir_.File("config.txt"), bytes); }
  // Called anew for each check rather than kept.
  AdConfigFile Config() const { return test::ConfigIn(dir_); }
  TempDir dir_{"ui-channels"};
};

TEST_F(ChannelPaneTest, ShowsTheChannelsAndTellsWhatIsWrong) {
  struct Row {
    const char* what;
    std::string bytes;
    Children items;
    std::vector<QString> messages;
  };
  const Row rows[] = {
      {"news and sport", ChannelList({kNews, kSport}), {{"News", 0}, {"Sport", 1}}, {}},
      {"incomplete record", ChannelList({kNews, "@mcast:1:A:239.1.1.1:5000", kSport}), {{"News", 0}},
       {"Line 6: " + kIncomplete}},
      {"300.1.1.1", ChannelList({kNews, "@mcast:1:A:300.1.1.1:5000:x#"}), {{"News", 0}},
       {QString::fromUtf8("Line 6: 错误的IP地址")}},
      // Every unknown line in one message, each with its line.
      {"unknown keys", ChannelList({kNews, "@foo:1#", kSport, "@bar:2#"}), {{"News", 0}, {"Sport", 1}},
       {QString::fromUtf8("Line 6: 未知格式:foo\nLine 8: 未知格式:bar")}},
      {"bad header", "channels\r\n" + kNews + "\r\n", {}, {QString::fromUtf8("错误的配置文件!\nThe channels shown stay.")}},
      {"GBK name", ChannelList({"@mcast:1:\xD6\xD0\xCE\xC4:239.1.1.1:5000:x#"}), {{"中文", 0}}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteChannels(row.bytes);
    std::unique_ptr<Window> window;
    const auto messages = test::MessagesDuring([&] { window = std::make_unique<Window>(dir_); });
    EXPECT_EQ(messages, row.messages);
    EXPECT_EQ(window->Channels().Root()->text(0), "Channels");
    EXPECT_EQ(ChildrenOf(window->Channels().Root()), row.items);
  }
}

// The entry-4 section holds program_no=0,3, the channel rows this ad goes out on. Rows are counted
// from 0 in pane order, not by the numbers in the @mcast records: rows 0 and 3 are News and D, and
// those are the boxes found ticked.
TEST_F(ChannelPaneTest, TickingAndUntickingChangeTheBoundEntrysList) {
  WriteChannels(ChannelList({kNews, kSport, "@mcast:3:C:239.1.1.7:5000:z#", "@mcast:4:D:239.1.1.8:5000:z#"}));
  std::vector<std::string> lines = {"[system]", "total_pic=4", "ad_version=5"};
  for (int n = 1; n <= 4; ++n) {
    lines.insert(lines.end(), {"[pic-" + std::to_string(n) + "]", "path=/a/" + std::to_string(n) + ".jpg",
                               "name=" + std::to_string(n) + ".jpg", "adv_type=0", "pic_type=0", "text1=", "text2=",
                               "pos_x=0", "pos_y=0", "duration=0"});
  }
  lines.push_back("program_no=0,3");
  test::WriteFile(dir_.File("adv_config.ini"), IniText(lines));
  Window window(dir_);
  QTreeWidget* channels = window.Channels().Tree();
  QTreeWidgetItem* root = window.Channels().Root();

  // Before an entry is bound the boxes are disabled, so this click changes neither the box nor the
  // file.
  test::ClickCheckBox(channels, root->child(0));
  EXPECT_EQ(root->child(0)->checkState(0), Qt::Unchecked) << "with nothing bound the boxes are disabled";
  EXPECT_EQ(Config().GetProgramNo(4), "0,3");
  EXPECT_EQ(Config().GetAdVersion(), 5) << "and nothing is written";
  EXPECT_EQ(window.Channels().RoomLine(), "No ad is selected.");

  // Child 3 of the Channel Adv node is entry 4, the entry that holds program_no.
  test::LeftClick(window.Catalogue().Tree(), window.Catalogue().TypeNode(AdType::kChannel)->child(3));
  ASSERT_EQ(window.Editor().BoundEntry(), 4);
  std::vector<Qt::CheckState> marks;
  for (int i = 0; i < 4; ++i) marks.push_back(root->child(i)->checkState(0));
  EXPECT_EQ(marks, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Checked}));
  EXPECT_EQ(Config().GetAdVersion(), 5) << "binding a settled entry writes nothing";
  // 511 characters, three of them used, positions of one digit: two each, the first one.
  EXPECT_EQ(window.Channels().RoomLine(), "This ad can take 254 more channels.");

  struct Step {
    int channel;
    const char* list;
  };
  // Ticking appends the row number to the end of the list, and unticking removes it wherever it
  // stands. Unticking the last one leaves an empty list. Each click is one write and raises
  // ad_version by one.
  const Step steps[] = {{1, "0,3,1"}, {0, "3,1"}, {3, "1"}, {1, ""}, {2, "2"}};
  int version = 5;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.list);
    test::ClickCheckBox(channels, root->child(step.channel));
    // The match includes the CRLF ending, so a short list such as "1" cannot pass by being the
    // start of a longer one.
    EXPECT_EQ(test::ReadFile(dir_.File("adv_config.ini")).find("program_no=" + std::string(step.list) + "\r\n") !=
                  std::string::npos,
              true);
    EXPECT_EQ(Config().GetAdVersion(), ++version);
  }
  // The root carries a box of its own, but clicking it must write nothing.
  test::ClickCheckBox(channels, root);
  EXPECT_EQ(Config().GetAdVersion(), version) << "the root's box does nothing";
}

// Right-clicking a channel opens the pane's menu, and of its four commands only load is enabled.
// The dialog's answer is set before the menu click because load opens the dialog at once. The
// loaded file then replaces every channel shown.
TEST_F(ChannelPaneTest, LoadReplacesTheChannelsAndOnlyLoadIsEnabled) {
  WriteChannels(ChannelList({kNews, kSport}));
  // This file uses LF line ends, which the reader accepts.
  test::WriteFile(dir_.File("other.txt"), "IPTV multicast IP List\n@mcast:7:Movies:239.2.2.2:5000:m#\n");
  Window window(dir_);
  test::RightClick(window.Channels().Tree(), window.Channels().Root()->child(1));
  const PrgMenu& menu = window.Channels().Menu();
  ASSERT_TRUE(menu.menu->isVisible());
  EXPECT_TRUE(menu.load->isEnabled());
  EXPECT_FALSE(menu.add->isEnabled());
  EXPECT_FALSE(menu.rename->isEnabled());
  EXPECT_FALSE(menu.remove->isEnabled());
  test::PickFileInNextDialog(QString::fromStdString(dir_.File("other.txt")));
  test::ClickMenuItem(menu.menu, menu.load);
  EXPECT_EQ(ChildrenOf(window.Channels().Root()), (Children{{"Movies", 0}}));
}

}  // namespace
}  // namespace plakor::ui
