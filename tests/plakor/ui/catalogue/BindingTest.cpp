// The catalogue, the editor and the channel pane stand on one bound entry:
// when the file moves it or refuses a write, all three show the same ad as
// the file holds it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "plakor/ui/editor/EntryBinding.h"
#include "tests/plakor/ui/catalogue/UiTestSupport.h"

namespace plakor::ui {
namespace {

using test::IniText;
using test::Window;
using testsupport::TempDir;
using Ticks = std::vector<Qt::CheckState>;

constexpr int kWaitMs = 5000;  // a reload follows a change within a fraction of this

const std::string kNews = "@mcast:101:News:239.1.1.5:5000:x:1:0#";
const std::string kSport = "@mcast:205:Sport:239.1.1.6:5000:y#";

std::vector<std::string> Ad(int n, const std::string& name, const std::string& text1, const std::string& channels) {
  return {"[pic-" + std::to_string(n) + "]", "path=/p/same.jpg", "name=" + name, "adv_type=0", "pic_type=0",
          "text1=" + text1, "text2=", "pos_x=0", "pos_y=0", "duration=0", "program_no=" + channels};
}

std::string Catalogue(const std::vector<std::vector<std::string>>& ads) {
  std::vector<std::string> lines = {"[system]", "total_pic=" + std::to_string(ads.size()), "ad_version=5"};
  for (const auto& ad : ads) lines.insert(lines.end(), ad.begin(), ad.end());
  return IniText(lines);
}

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteFile(dir_.File("config.txt"), test::ChannelList({kNews, kSport})); }
  std::string IniPath() const { return dir_.File("adv_config.ini"); }
  std::string Ini() const { return test::ReadFile(IniPath()); }
  AdConfigFile Config() const { return test::ConfigIn(dir_); }
  static QLineEdit* Field(Window& window, const char* name) { return window.Editor().findChild<QLineEdit*>(name); }
  static Ticks TicksOf(Window& window) {
    Ticks ticks;
    for (int i = 0; i < window.Channels().Root()->childCount(); ++i) {
      ticks.push_back(window.Channels().Root()->child(i)->checkState(0));
    }
    return ticks;
  }
  static int SelectedEntry(Window& window) { return CClassView::EntryNumberOf(window.Catalogue().Tree()->currentItem()); }
  static void ClickAd(Window& window, int row) {
    test::LeftClick(window.Catalogue().Tree(), window.Catalogue().TypeNode(AdType::kChannel)->child(row));
  }

  TempDir dir_{"ui-binding"};
};

// Two ads share a picture and a name; a colleague swaps their numbers by
// hand while the form shows the first. The binding, the tree's selection
// and the channel ticks all stay on that ad, and so does the next tick.
TEST_F(BindingTest, AHandRenumberingMovesTheFormTheSelectionAndTheTicksTogether) {
  const auto first = [](int n) { return Ad(n, "same", "A-first", "0"); };
  const auto second = [](int n) { return Ad(n, "same", "B-second", "1"); };
  test::WriteFile(IniPath(), Catalogue({first(1), second(2)}));
  Window window(dir_);
  const EntryBinding& binding = window.Catalogue().Binding();
  ClickAd(window, 0);
  ASSERT_EQ(binding.Number(), 1);
  ASSERT_EQ(TicksOf(window), (Ticks{Qt::Checked, Qt::Unchecked}));

  test::WriteFile(dir_.File("other-tool.tmp"), Catalogue({second(1), first(2)}));
  ASSERT_EQ(std::rename(dir_.File("other-tool.tmp").c_str(), IniPath().c_str()), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return binding.Number() == 2; }, kWaitMs));
  EXPECT_EQ(binding.Snapshot().keys, Config().ReadIdentity(2).keys) << "the snapshot is the ad as the file holds it";
  EXPECT_EQ(window.Editor().BoundEntry(), 2);
  EXPECT_EQ(Field(window, "text1Field")->text(), "A-first");
  EXPECT_EQ(SelectedEntry(window), 2) << "the tree selects the same ad, not the other one of the same name";
  EXPECT_EQ(CClassView::EntryNumberOf(window.Catalogue().CurrentItem()), 2);
  EXPECT_EQ(TicksOf(window), (Ticks{Qt::Checked, Qt::Unchecked})) << "the ticks of A-first";

  test::ClickCheckBox(window.Channels().Tree(), window.Channels().Root()->child(1));
  EXPECT_EQ(Config().GetProgramNo(2), "0,1");
  EXPECT_EQ(Config().GetProgramNo(1), "1") << "the other ad is untouched";
  EXPECT_EQ(binding.Snapshot().keys, Config().ReadIdentity(2).keys) << "what the tick saved is the new snapshot";
}

// A colleague renames the ad, changes its text and its channels by hand;
// the window's next write, from the form or from the channel pane, comes
// before it hears of that. Nothing is written, and the tree, the form and
// the ticks all show the file.
TEST_F(BindingTest, ARefusedWriteLeavesAllThreeShowingTheFile) {
  struct Row {
    const char* writer;
    std::function<void(Window&)> write;
  };
  const Row rows[] = {
      {"the form", [](Window& window) { test::TypeText(Field(window, "text2Field"), "x"); }},
      {"the channel pane",
       [](Window& window) { test::ClickCheckBox(window.Channels().Tree(), window.Channels().Root()->child(0)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.writer);
    test::WriteFile(IniPath(), Catalogue({Ad(1, "mine", "mine", "0"), Ad(2, "b", "b", "")}));
    Window window(dir_);
    ClickAd(window, 0);
    ASSERT_EQ(window.Catalogue().Binding().Number(), 1);
    ASSERT_EQ(TicksOf(window), (Ticks{Qt::Checked, Qt::Unchecked}));

    const std::string handEdited = Catalogue({Ad(1, "theirs", "theirs", "1"), Ad(2, "b", "b", "")});
    test::WriteFile(IniPath(), handEdited);  // in place, before the window hears of it
    row.write(window);

    EXPECT_EQ(Ini(), handEdited) << "nothing written over the colleague's edit";
    EXPECT_EQ(window.Catalogue().Binding().Number(), 1);
    EXPECT_EQ(window.Catalogue().Binding().Snapshot().keys, Config().ReadIdentity(1).keys);
    QTreeWidgetItem* item = window.Catalogue().TypeNode(AdType::kChannel)->child(0);
    EXPECT_EQ(item->text(0), "theirs");
    EXPECT_EQ(SelectedEntry(window), 1);
    EXPECT_EQ(Field(window, "text1Field")->text(), "theirs");
    EXPECT_EQ(Field(window, "text2Field")->text(), "");
    EXPECT_EQ(TicksOf(window), (Ticks{Qt::Unchecked, Qt::Checked}));
    const QString said = window.Editor().Note() + window.Channels().Note();
    EXPECT_TRUE(said.contains("changed in the file")) << said.toStdString();
    EXPECT_TRUE(window.Catalogue().Note().contains("changed in the file")) << window.Catalogue().Note().toStdString();
  }
}

}  // namespace
}  // namespace plakor::ui
