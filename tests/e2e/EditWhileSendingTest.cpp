// A service sends a folder's stream (plakor --headless --follow) while a
// window edits the same folder: the window only edits and says so, and an
// edit made in it reaches the air by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "plakor/config/AdConfigKeys.h"
#include "plakor/engine/RunLines.h"
#include "common/files/DataFolderLock.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GroupReceiver.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tidewell/GroupSocket.h"
#include "tidewell/ui/LogPane.h"
#include "tidewell/ui/TidewellDialog.h"
#include "plakor/ui/shell/CMainFrame.h"
#include "plakor/ui/shell/COutputWnd.h"
#include "plakor/ui/shell/PlakorWindow.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using plakor::ui::CMainFrame;
using testsupport::ChildProcess;
using testsupport::TempDir;

// Upper bound for waiting on the air; the loop returns as soon as the edited value is seen.
constexpr auto kHangGuard = 30s;
// 42 matches none of the sample's durations, so seeing it on the air can only come from the edit.
constexpr std::uint32_t kEditedDuration = 42;  // the sample's ads show 10, 5 and 8 s

// A prefix match: true when any line of the output pane starts with `start`, wherever that line is
// in the pane.
bool PaneHolds(const CMainFrame& frame, const QString& start) {
  for (const QString& line : frame.OutputWnd()->Lines()) {
    if (line.startsWith(start)) return true;
  }
  return false;
}

// Receives the group until some ad table on the air carries `duration`,
// keeping the window's events going; false at the bound.
bool AirShowsDuration(testsupport::GroupReceiver& receiver, std::uint32_t duration) {
  // A fresh monitor per call, so only ad tables from datagrams received during this call can
  // match.
  stbmon::StreamMonitor monitor;
  const auto end = Clock::now() + kHangGuard;
  while (Clock::now() < end) {
    // The window runs on this thread, so its events are handled between receives, at most 20 ms
    // apart while no datagram comes.
    QApplication::processEvents();
    const std::vector<std::uint8_t> datagram = receiver.Receive(20ms);
    // An empty datagram means the 20 ms wait ran out; the loop goes round and rechecks the bound.
    if (datagram.empty()) continue;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::now().time_since_epoch());
    monitor.FeedDatagram(datagram, now.count());
    for (const auto& [id, table] : monitor.AdTables()) {
      // Tables whose attributes are not decoded yet are skipped rather than read.
      if (table.attributes && table.attributes->duration == duration) return true;
    }
  }
  return false;
}

TEST(EditWhileSendingTest, TheWindowEditsAndTheFollowingSenderPutsTheEditOnTheAir) {
  TempDir dir("edit-while-sending");
  // The sample is copied into a temporary folder, so the edit never changes the sample itself.
  std::filesystem::copy(SAMPLE_DIR "/plakor", dir.Path(), std::filesystem::copy_options::recursive);
  TempDir config("edit-while-sending-config");
  const testsupport::ScopedEnvironment settings{{"XDG_CONFIG_HOME", config.Path().c_str()}};

  // The receiver joins the group before the sender starts, so it sees the stream from its first
  // datagrams.
  testsupport::GroupReceiver receiver("224.1.1.1", 10001);
  ASSERT_TRUE(receiver.Ready());
  ChildProcess sender(PLAKOR_BINARY, {"--headless", "--follow", "--data-dir", dir.Path()});
  ASSERT_TRUE(sender.WaitForLine("Start running advertise ...")) << sender.Err();

  // The window's start, as plakor-window makes it.
  const auto claim = files::ClaimDataFolderForEditing(dir.File("adv_config.ini"), "plakor", stderr);
  ASSERT_TRUE(claim.has_value());
  ASSERT_TRUE(claim->EditsOnly());
  EXPECT_EQ(claim->senderProcess, sender.Pid());
  const std::string editing = "editing; the stream is sent by process " + std::to_string(sender.Pid());
  plakor::ui::FrameSetup setup;
  // No network adapters are offered to the window.
  setup.adapters = [] { return std::vector<plakor::NetworkAdapter>(); };
  setup.editingOnly = files::EditingOnlyText(claim->senderProcess);
  const std::unique_ptr<CMainFrame> frame = plakor::ui::OpenPlakorWindow(dir.Path(), std::move(setup));
  frame->show();

  EXPECT_TRUE(frame->windowTitle().endsWith(QString::fromStdString(editing))) << frame->windowTitle().toStdString();
  EXPECT_TRUE(PaneHolds(*frame, QString::fromStdString(editing)));
  // The start line must be absent both before and after Start is triggered, so the window never
  // sends.
  EXPECT_FALSE(PaneHolds(*frame, plakor::kStartLine));
  ASSERT_TRUE(frame->StartAction()->isEnabled());
  // Start stays enabled, and triggering it leaves the frame not running with an explaining line in
  // the pane.
  frame->StartAction()->trigger();
  EXPECT_FALSE(frame->IsRunning());
  EXPECT_TRUE(PaneHolds(*frame, "Start and Stop act on nothing in this window: " +
                                    QString::fromStdString(editing)));
  EXPECT_FALSE(PaneHolds(*frame, plakor::kStartLine));

  // The operator picks the first ad, types a new duration and presses Enter.
  auto* catalogue = frame->findChild<plakor::ui::CClassView*>();
  auto* editor = frame->findChild<plakor::ui::CPlakorView*>();
  ASSERT_NE(catalogue, nullptr);
  ASSERT_NE(editor, nullptr);
  QTreeWidgetItem* first = nullptr;
  QTreeWidgetItemIterator it(catalogue->Tree());
  // The loop stops at the first item whose entry number is 1.
  for (; *it != nullptr && first == nullptr; ++it) {
    if (plakor::ui::CClassView::EntryNumberOf(*it) == 1) first = *it;
  }
  ASSERT_NE(first, nullptr);
  // The item is scrolled into view first, because the click goes to the centre of its visual
  // rectangle in the viewport.
  catalogue->Tree()->scrollToItem(first);
  QTest::mouseClick(catalogue->Tree()->viewport(), Qt::LeftButton, {},
                    catalogue->Tree()->visualItemRect(first).center());
  ASSERT_EQ(editor->BoundEntry(), 1);
  auto* duration = editor->findChild<QLineEdit*>("durationField");
  ASSERT_NE(duration, nullptr);
  // Select-all then Delete empties the field, so the typed digits replace the old duration instead
  // of joining it.
  duration->selectAll();
  QTest::keyClick(duration, Qt::Key_Delete);
  QTest::keyClicks(duration, QString::number(kEditedDuration));
  QTest::keyClick(duration, Qt::Key_Return);

  EXPECT_TRUE(AirShowsDuration(receiver, kEditedDuration)) << sender.Out() << sender.Err();
  // The following sender must also say it reread the changed files; on failure both outputs are
  // printed.
  EXPECT_TRUE(sender.WaitForLine("The data files changed; reading them again")) << sender.Out();

  frame->close();
  // SIGTERM must end the sender with exit status 0.
  sender.Signal(SIGTERM);
  EXPECT_EQ(sender.WaitExit(), 0) << sender.Err();
}

// The channel list window as an editor only: it shows whose stream it is,
// makes no broadcast socket, and Force Update says why it does nothing.
TEST(EditWhileSendingTest, TheTidewellWindowAsEditorNeverBroadcasts) {
  TempDir dir("edit-while-sending");
  std::filesystem::copy_file(SAMPLE_DIR "/tidewell/config.txt", dir.File("config.txt"));
  TempDir config("edit-while-sending-config");
  const testsupport::ScopedEnvironment settings{{"XDG_CONFIG_HOME", config.Path().c_str()}};
  int socketsMade = 0;
  tidewell::ui::TidewellWindowSetup setup;
  setup.configPath = dir.File("config.txt");
  setup.listAdapters = [] { return QStringList(); };
  // Counts every request for a broadcast socket, so the end of the test can check that none was
  // made.
  setup.makeBroadcastSink = [&socketsMade](std::uint32_t adapter) {
    ++socketsMade;
    return tidewell::GroupSocketFactory(adapter);
  };
  // No process with pid 4242 is started; only the text naming it is used.
  setup.editingOnly = files::EditingOnlyText(4242);
  tidewell::ui::TidewellDialog dialog(std::move(setup));
  dialog.show();

  EXPECT_TRUE(dialog.windowTitle().endsWith("editing; the stream is sent by process 4242"))
      << dialog.windowTitle().toStdString();
  auto* log = dialog.findChild<tidewell::ui::LogPane*>();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->toPlainText().contains("editing; the stream is sent by process 4242"));
  // The Force Update and Reload buttons are found by object name.
  QTest::mouseClick(dialog.findChild<QPushButton*>("forceButton"), Qt::LeftButton);
  EXPECT_TRUE(log->toPlainText().contains("Force Update acts on nothing in this window"))
      << log->toPlainText().toStdString();
  QTest::mouseClick(dialog.findChild<QPushButton*>("reloadButton"), Qt::LeftButton);
  // Neither the Force Update click nor the Reload click asked for a socket.
  EXPECT_EQ(socketsMade, 0);
  dialog.reject();
}

}  // namespace
