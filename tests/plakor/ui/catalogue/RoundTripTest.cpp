// Edits made in the window reach the air: plakor's dump of one pass, read
// back by stb-monitor, carries them.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "tests/plakor/ui/catalogue/UiTestSupport.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/channels/CFileView.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "tests/support/ChildProcess.h"

namespace plakor::ui {
namespace {

using test::IniText;
using testsupport::TempDir;

// Writes a one-picture catalogue and a three-channel list, then edits entry 1 through the window.
// It dumps one pass to pass.ts with the plakor binary and reads it back with the monitor binary;
// each expected phrase must appear in the monitor's report.
TEST(RoundTripTest, EditsShowInTheAdTableOnTheAir) {
  TempDir dir("ui-roundtrip");
  test::WritePicture(dir.File("spot.jpg"));
  test::WriteFile(dir.File("adv_config.ini"),
                  IniText({"[system]", "total_pic=1", "ad_version=3", "bitrate=1000", "[pic-1]", "path=spot.jpg",
                           "name=spot.jpg", "adv_type=0", "pic_type=0"}));
  test::WriteFile(dir.File("config.txt"),
                  test::ChannelList({"@mcast:101:News:239.1.1.5:5000:x:1:0#", "@mcast:205:Sport:239.1.1.6:5000:y#",
                                     "@mcast:206:Film:239.1.1.7:5000:z#"}));
  {
    // The window lives in its own block, so it is destroyed before the dump runs against the same
    // data folder.
    test::Window window(dir);
    test::LeftClick(window.Catalogue().Tree(), window.Catalogue().TypeNode(AdType::kChannel)->child(0));
    ASSERT_EQ(window.Editor().BoundEntry(), 1);
    // Each field is found by object name, emptied with select-all and Delete, filled as
    // text-carrying keystrokes, then confirmed with Return.
    auto type = [&](const char* field, const QString& text) {
      auto* edit = window.Editor().findChild<QLineEdit*>(field);
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      test::TypeText(edit, text);
      QTest::keyClick(edit, Qt::Key_Return);  // numbers are stored when entered
    };
    type("posXField", "120");
    type("posYField", "64");
    type("durationField", "15");
    type("text1Field", QString::fromUtf8("欢迎收看"));
    type("text2Field", "Evening news");
    // Channel 2 is checked before channel 0, and the report is expected to list the positions in
    // that click order, "2, 0".
    test::ClickCheckBox(window.Channels().Tree(), window.Channels().Root()->child(2));
    test::ClickCheckBox(window.Channels().Tree(), window.Channels().Root()->child(0));
  }

  std::string err;
  // On a non-zero exit, the child's stderr is printed with the failure.
  ASSERT_EQ(testsupport::RunToEnd(PLAKOR_BINARY, {"--dump-ts", dir.File("pass.ts"), "--data-dir", dir.Path()},
                                  nullptr, &err),
            0)
      << err;
  std::string report;
  ASSERT_EQ(testsupport::RunToEnd(STB_MONITOR_BINARY, {"--file", dir.File("pass.ts")}, &report, &err), 0) << err;
  // The report is searched rather than compared whole, so only these phrases are checked, wherever
  // they appear.
  for (const char* expected : {"position 120,64", "duration 15 s", "channel positions: 2, 0", "text1: \"欢迎收看\"",
                               "text2: \"Evening news\""}) {
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
  }
}

}  // namespace
}  // namespace plakor::ui
