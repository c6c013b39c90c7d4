// The Plakor main frame, status pane, sending adapter setting and network
// settings dialog, driven as an operator drives them, with the stream
// received from the group.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTabWidget>
#include <QComboBox>
#include <QDockWidget>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "tests/support/FakeXServer.h"
#include "tests/support/GroupReceiver.h"
#include "tests/support/TsSections.h"
#include "tests/support/IsolatedSettings.h"
#include "tests/plakor/ui/shell/ShellTestSupport.h"
#include "plakor/config/AdConfigFile.h"
#include "plakor/engine/CSendThread.h"
#include "common/files/UniqueFd.h"
#include "common/files/StatusFile.h"
#include "common/platform/SignalWaiter.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "plakor/ui/preview/CPicturePreview.h"
#include "plakor/ui/shell/CEthSetting.h"
#include "plakor/ui/shell/CMainFrame.h"
#include "plakor/ui/shell/COutputWnd.h"
#include "plakor/ui/shell/CRegedit.h"
#include "plakor/ui/shell/PlakorWindow.h"
#include "plakor/ui/shell/PlakorWindowApp.h"
#include "common/ui/uikit/BoxText.h"

using namespace plakor::ui;
using namespace plakor::ui::test;
using testsupport::TempDir;

namespace {

// The hang guard's count, used as milliseconds by QDeadlineTimer and by the QTRY_*_WITH_TIMEOUT
// macros, which take an int; every bounded wait in this file uses it.
constexpr int kHangMs = static_cast<int>(kHangGuard.count());
const std::vector<plakor::NetworkAdapter> kTwoAdapters = {{"192.168.1.20", "eth0"}, {"10.0.0.5", "eth1"}};

// The lambda captures the vector by value, so the lister stays valid after the caller's vector is
// gone, and each call returns a fresh copy of the same list.
AdapterLister FakeAdapters(std::vector<plakor::NetworkAdapter> adapters) {
  return [adapters] { return adapters; };
}

// The address in network byte order, as inet_addr gives it; the expected values of
// SendingAdapter::Address() below are built with it.
std::uint32_t Inet(const char* text) { return ::inet_addr(text); }

// Clears everything stored under the test's organisation and application names, so no stored
// adapter from an earlier test reaches the next one; init calls it before each test function.
void ForgetSettings() { QSettings(kSettingsOrganisation, kSettingsApplication).clear(); }

// The adapter text as CRegedit reads it back; the round-trip rows expect an empty optional both
// when nothing is stored and when the stored text is 128 characters long.
std::optional<std::string> StoredEth() { return CRegedit().ReadAdapterSetting(); }

// The pane's lines without the engine's "Sending :" lines.
QStringList ShellLines(const COutputWnd& pane) {
  // Keeps the window's own lines (start, stop, warnings), so a comparison does not depend on how
  // many "Sending :" lines the engine happened to write.
  QStringList lines;
  for (const QString& line : pane.Lines()) {
    if (!line.startsWith("Sending :")) lines << line;
  }
  return lines;
}

// Returns at the first line that has the prefix; an empty pane gives false.
bool HasLineStartingWith(const COutputWnd& pane, const QString& start) {
  for (const QString& line : pane.Lines()) {
    if (line.startsWith(start)) return true;
  }
  return false;
}

// The texts of every item below `item`, depth first.
QStringList TextsBelow(const QTreeWidgetItem* item) {
  // Children come before the next sibling: for children A (with child A1) and B it gives A, A1, B.
  // The item's own text is left out, so passing invisibleRootItem lists the whole tree.
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) {
    texts << item->child(i)->text(0) << TextsBelow(item->child(i));
  }
  return texts;
}

QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text) {
  // Exact, recursive match; the first hit is returned, or nullptr when nothing matches, so callers
  // check it before clicking.
  const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

// Answers the frame's offer to restart sending with `button` once it shows.
// Registered while another modal (the dialog) is still open.
void AnswerRestart(QMessageBox::StandardButton button, QString* text = nullptr) {
  // The restart question appears only after the dialog has closed, inside the frame's code, so a
  // polling timer without a parent watches for it every 10 ms and frees itself with deleteLater
  // once done.
  auto* timer = new QTimer;
  // Shared so every copy of the lambda sees one clock; once it expires the timer stops even if no
  // box appeared, and `text` stays as it was.
  auto deadline = std::make_shared<QDeadlineTimer>(kHangGuard.count());
  QObject::connect(timer, &QTimer::timeout, [timer, deadline, button, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No message box yet and still time left: poll again on the next tick.
    if (box == nullptr && !deadline->hasExpired()) return;
    timer->stop();
    timer->deleteLater();
    // The deadline passed with no box: stop polling without clicking anything.
    if (box == nullptr) return;
    if (text != nullptr) *text = box->text();
    // Clicking the chosen standard button answers the box and ends its modal loop, so the frame's
    // code resumes.
    box->button(button)->click();
  });
  timer->start(10);
}

// Waits, keeping the window going, for a section of `version` on the air.
bool WaitForVersionOnAir(testsupport::GroupReceiver& air, int version) {
  // Each pass first handles pending events so the window keeps sending, then waits up to 20 ms for
  // a datagram; it succeeds at the first section whose version matches and gives false after
  // kHangMs.
  const QDeadlineTimer deadline(kHangMs);
  while (!deadline.hasExpired()) {
    QApplication::processEvents();
    if (testsupport::VersionOfSectionStartingIn(air.Receive(std::chrono::milliseconds(20))) == version) return true;
  }
  return false;
}

void ClickToolButton(CMainFrame& frame, QAction* action) {
  // Clicks the tool bar's own button rather than triggering the action, so the button path is what
  // is tested; a failed QVERIFY here returns only from this helper, though the failure is
  // recorded.
  QWidget* button = frame.StandardToolBar()->widgetForAction(action);
  QVERIFY(button != nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

// QtTest runs each private slot as a test function in declaration order, calling init before each
// one.
class PlakorShellTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Every test starts with no stored settings, so an adapter stored by one test does not change
  // the next.
  void init() { ForgetSettings(); }

  // Constructing the frame already starts a run: the first pane line is the start line, Start is
  // disabled and Stop enabled before the window is shown. The rest checks the menu, tool bar,
  // status bar and dock layout.
  void windowOpensAlreadySending() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    GroupListener listener;
    CMainFrame frame(data.Path(), FakeAdapters({}));
    QCOMPARE(frame.OutputWnd()->Lines().value(0), QString("Start running advertise ..."));
    QVERIFY(!frame.StartAction()->isEnabled());
    QVERIFY(frame.StopAction()->isEnabled());
    frame.show();
    // A positive result means a datagram reached the group listener.
    QVERIFY(listener.WaitForDatagram() > 0);

    QCOMPARE(frame.windowTitle(), QString("Ravendel_ADV V1.07"));
    QStringList menus;
    for (QAction* menu : frame.menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, QStringList({"System(&S)", "Setting(&T)", "View(&V)", "Help(&H)"}));
    QStringList systemItems;
    for (QAction* item : frame.menuBar()->actions().value(0)->menu()->actions()) {
      systemItems << (item->isSeparator() ? QString("-") : item->text());
    }
    QCOMPARE(systemItems, QStringList({"Start(&A)", "Stop(&P)", "Reload(&R)", "-", "Exit(&E)"}));
    QVERIFY(frame.PutOnAirAction()->isEnabled());
    QVERIFY(frame.StandardToolBar()->widgetForAction(frame.PutOnAirAction()) != nullptr);
    QCOMPARE(frame.StartAction()->toolTip(), QString(" Start running"));
    QCOMPARE(frame.StopAction()->toolTip(), QString(" Stop running"));
    QCOMPARE(frame.StandardToolBar()->iconSize(), QSize(48, 48));
    // After a temporary message is cleared the bar shows "Ready" again.
    QCOMPARE(frame.statusBar()->currentMessage(), QString("Ready"));
    frame.statusBar()->showMessage("a prompt");
    frame.statusBar()->clearMessage();
    QCOMPARE(frame.statusBar()->currentMessage(), QString("Ready"));

    // The expected caption and dock area of each of the three panes, checked in one loop.
    struct Pane {
      QDockWidget* dock;
      const char* caption;
      Qt::DockWidgetArea area;
    };
    for (const Pane& pane : {Pane{frame.OutputWnd(), "Send Status", Qt::BottomDockWidgetArea},
                             Pane{frame.CatalogueDock(), "Advertise Type", Qt::LeftDockWidgetArea},
                             Pane{frame.ChannelDock(), "Program List", Qt::RightDockWidgetArea}}) {
      QCOMPARE(pane.dock->windowTitle(), QString(pane.caption));
      QCOMPARE(frame.dockWidgetArea(pane.dock), pane.area);
      // Movable only: the panes can be neither closed nor floated.
      QCOMPARE(pane.dock->features(), QDockWidget::DockWidgetMovable);
      QVERIFY(pane.dock->isVisible());
      // QMainWindow needs an object name on each dock to save and restore the layout.
      QVERIFY(!pane.dock->objectName().isEmpty());
    }
    // The configuration path is adv_config.ini inside the data folder the frame was given.
    QCOMPARE(frame.AdConfigPath(), data.File("adv_config.ini"));
  }

  void theWholeWindowShowsTheCatalogueTheChannelsAndTheEditor() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    // A channel list naming two channels, News and Sport, which the channel tree is expected to
    // show.
    WriteFile(data.File("config.txt"),
              "IPTV multicast IP List\r\n@freq:200#\r\n@version:3#\r\n@index:1#\r\n"
              "@mcast:101:News:239.1.1.5:5000:x:1:0#\r\n@mcast:205:Sport:239.1.1.6:5000:y#\r\n"
              "@end#\r\n");
    GroupListener listener;
    const std::unique_ptr<CMainFrame> frame = OpenPlakorWindow(data.Path(), {.adapters = FakeAdapters({})});
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    QVERIFY(listener.WaitForDatagram() > 0);  // the panes' loading did not keep the run from sending

    auto* catalogue = frame->CatalogueDock()->findChild<QTreeWidget*>("catalogueTree");
    auto* channels = frame->ChannelDock()->findChild<QTreeWidget*>("channelTree");
    QVERIFY(catalogue != nullptr);
    QVERIFY(channels != nullptr);
    QVERIFY(catalogue->isVisible());
    // Starting at the invisible root lists every level of the tree, including entries below group
    // items.
    const QStringList entries = TextsBelow(catalogue->invisibleRootItem());
    for (const char* name : {"welcome.jpg", "channel.bmp", "osd.gif"}) {
      QVERIFY2(entries.contains(name), name);
    }
    const QStringList shownChannels = TextsBelow(channels->invisibleRootItem());
    QVERIFY2(shownChannels.contains("News") && shownChannels.contains("Sport"),
             qPrintable(shownChannels.join(", ")));

    auto* editor = qobject_cast<CPlakorView*>(frame->EditorForm());
    QVERIFY(editor != nullptr);
    QTreeWidgetItem* welcome = FindItem(catalogue, "welcome.jpg");
    QVERIFY(welcome != nullptr);
    // Scrolling first puts the item inside the viewport, so the centre of its visual rectangle is
    // a point the click can hit.
    catalogue->scrollToItem(welcome);
    QTest::mouseClick(catalogue->viewport(), Qt::LeftButton, {},
                      catalogue->visualItemRect(welcome).center());
    // The editor binds entry 1 of the catalogue; its fields then hold the sample data's path,
    // position and text.
    QTRY_COMPARE_WITH_TIMEOUT(editor->BoundEntry(), 1, kHangMs);
    QCOMPARE(editor->findChild<QLineEdit*>("pathField")->text(), QString("welcome.jpg"));
    QCOMPARE(editor->findChild<QLineEdit*>("posXField")->text(), QString("100"));
    QCOMPARE(editor->findChild<QLineEdit*>("text2Field")->text(), QString("Welcome"));

    // The network settings dialog works on the catalogue pane's file.
    WhenModalOpens([](QWidget* modal) {
      // Registered before OK is clicked, because the restart question opens only after the dialog
      // closes; it is answered No, so the run is not restarted.
      if (auto* dialog = qobject_cast<CEthSetting*>(modal)) {
        AnswerRestart(QMessageBox::No);
        dialog->SpeedEdit()->setText("250");
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
      }
    });
    // trigger returns only after the dialog's modal loop ends, that is after the callback above
    // has clicked OK.
    frame->EthernetAction()->trigger();
    plakor::AdConfigFile config;
    config.SetFileName(frame->AdConfigPath());
    // The dialog wrote the new bitrate into the file the frame uses, while total_pic kept the
    // sample's value of 3.
    QCOMPARE(config.GetBitrate(), 250);
    QCOMPARE(config.GetTotalPic(), 3);
    // Ends the run that started when the window opened.
    frame->Stop();
  }

  void aGbkNamedPictureIsShownByNameAndPicture() {
    // "广告.jpg" as the boxes' workstations write it: GBK bytes, not UTF-8.
    const std::string gbkName = "\xB9\xE3\xB8\xE6.jpg";
    const QString shown = QString::fromUtf8("广告.jpg");
    TempDir data("plakor-shell");
    CopySampleData(data);
    // The same picture under the raw-byte name, so the preview has a real image to decode.
    std::filesystem::copy_file(data.File("welcome.jpg"), data.File(gbkName));
    // A one-entry catalogue whose path and name are both the raw bytes.
    WriteFile(data.File("adv_config.ini"), "[system]\r\ntotal_pic=1\r\nad_version=1\r\n[pic-1]\r\npath=" +
                                               gbkName + "\r\nname=" + gbkName + "\r\nadv_type=2\r\n");
    const std::unique_ptr<CMainFrame> frame = OpenPlakorWindow(data.Path(), {.adapters = FakeAdapters({})});
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    auto* catalogue = frame->CatalogueDock()->findChild<QTreeWidget*>("catalogueTree");
    QVERIFY(catalogue != nullptr);
    // Found by the decoded text, which shows that the tree turns the raw bytes into readable
    // characters.
    QTreeWidgetItem* item = FindItem(catalogue, shown);
    // On failure the message lists everything the tree shows.
    QVERIFY2(item != nullptr, qPrintable(TextsBelow(catalogue->invisibleRootItem()).join(", ")));
    catalogue->scrollToItem(item);
    QTest::mouseClick(catalogue->viewport(), Qt::LeftButton, {}, catalogue->visualItemRect(item).center());
    auto* editor = qobject_cast<CPlakorView*>(frame->EditorForm());
    QTRY_COMPARE_WITH_TIMEOUT(editor->BoundEntry(), 1, kHangMs);
    QCOMPARE(editor->findChild<QLineEdit*>("pathField")->text(), shown);
    auto* preview = editor->findChild<CPicturePreview*>();
    QVERIFY(preview != nullptr);
    // The preview opened the file through its raw name and decoded a picture of non-empty size.
    QVERIFY(preview->HasCanvas());
    QVERIFY(!preview->PictureSize().isEmpty());
    // The engine sent it under the same bytes, named as the tree names it.
    QTRY_VERIFY_WITH_TIMEOUT(frame->OutputWnd()->Lines().contains("Sending :" + shown + " ..."), kHangMs);
    frame->Stop();
  }

  // Stops with the tool bar button, starts and stops with the actions; each step flips which of
  // Start and Stop is enabled.
  void stopStartStopFromToolbarAndMenu() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    GroupListener listener;
    CMainFrame frame(data.Path(), FakeAdapters({}));
    frame.show();
    QVERIFY(listener.WaitForDatagram() > 0);

    ClickToolButton(frame, frame.StopAction());
    QVERIFY(frame.StartAction()->isEnabled());
    QVERIFY(!frame.StopAction()->isEnabled());

    frame.StartAction()->trigger();
    QVERIFY(!frame.StartAction()->isEnabled());
    QVERIFY(frame.StopAction()->isEnabled());
    // Drained before waiting, so the wait below is for a datagram sent after the restart.
    listener.Drain();
    QVERIFY(listener.WaitForDatagram() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(HasLineStartingWith(*frame.OutputWnd(), "Sending :"), kHangMs);

    frame.StopAction()->trigger();
    // With the engine's lines filtered out, exactly two start and stop pairs remain, in order.
    QCOMPARE(ShellLines(*frame.OutputWnd()),
             QStringList({"Start running advertise ...", "Stop running advertise ...",
                          "Start running advertise ...", "Stop running advertise ..."}));
    QVERIFY(frame.StartAction()->isEnabled());
    QVERIFY(!frame.StopAction()->isEnabled());
  }

  void theWindowStaysLiveWhileARunIsBuiltAndStopped() {
    // The worker's build holds in its read of the configuration until the
    // UI thread lets it go: only a UI thread that stays live while Stop
    // waits can do that. The hold is bounded, so a dead window fails here.
    TempDir data("plakor-shell");
    CopySampleData(data);
    // The promise releases the held read; the shared future is copied into the reader, which runs
    // on the worker thread.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reading{false};
    FrameSetup setup{.adapters = FakeAdapters({}),
                     .configReader = [&](const std::string& path, std::string& bytes) {
                       // Atomic because it is set on the worker and read on the UI thread.
                       reading = true;
                       if (released.wait_for(kHangGuard) == std::future_status::timeout) return false;
                       bytes = ReadFile(path);
                       return true;
                     }};
    CMainFrame frame(data.Path(), std::move(setup));  // returns while the build waits
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Waits until the worker is actually inside the read, so Stop below meets a build in progress.
    QTRY_VERIFY_WITH_TIMEOUT(reading.load(), kHangMs);
    // So far only the start line: the build has not finished and sent nothing.
    QCOMPARE(frame.OutputWnd()->Lines(), QStringList({"Start running advertise ..."}));

    bool releasedDuringStop = false;
    // A zero-delay timer fires only when the UI thread handles events, which it can do only inside
    // Stop's wait; it records that the frame was waiting and then releases the read, letting the
    // build and Stop finish.
    QTimer::singleShot(0, &frame, [&] {
      releasedDuringStop = frame.IsWaitingForEngine();
      release.set_value();
    });
    frame.Stop();
    // True only if the timer fired during Stop; a Stop that blocked without handling events would
    // leave it false.
    QVERIFY(releasedDuringStop);
    // The build's own lines aside, the pane shows the run and its stop only.
    QCOMPARE(ShellLines(*frame.OutputWnd()),
             QStringList({"Start running advertise ...", "Stop running advertise ..."}));
    QVERIFY(frame.StartAction()->isEnabled());
  }

  void stopAfterTheRunEndedByItselfReturnsAtOnce() {
    // With no configuration the run fails at once with a "Nothing is sent: " line, yet Stop stays
    // enabled.
    TempDir data("plakor-shell");  // no adv_config.ini: the run ends at once
    CMainFrame frame(data.Path(), FakeAdapters({}));
    frame.show();
    QTRY_VERIFY_WITH_TIMEOUT(HasLineStartingWith(*frame.OutputWnd(), "Nothing is sent: "), kHangMs);
    QVERIFY(frame.StopAction()->isEnabled());  // the running state stays until Stop

    // Stop must return well inside the hang bound, since there is no run left to wait for.
    QElapsedTimer stopping;
    stopping.start();
    frame.Stop();
    QVERIFY(stopping.elapsed() < kHangMs);
    QCOMPARE(frame.OutputWnd()->Lines().last(), QString("Stop running advertise ..."));
    QVERIFY(frame.StartAction()->isEnabled());
  }

  void closingWhileRunningWaitsWithoutAStopLine() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    GroupListener listener;
    auto frame = std::make_unique<CMainFrame>(data.Path(), FakeAdapters({}));
    frame->show();
    QVERIFY(listener.WaitForDatagram() > 0);
    // close returns true when the close was accepted.
    QVERIFY(frame->close());
    QVERIFY(!frame->isVisible());
    // Once close has returned the frame is no longer waiting for the engine.
    QVERIFY(!frame->IsWaitingForEngine());
    QVERIFY(!frame->OutputWnd()->Lines().contains("Stop running advertise ..."));
    QVERIFY(frame->IsRunning());  // closing leaves the running flag as it was
    // Destroys the frame; the drain after it empties the listener of datagrams sent before the run
    // ended.
    frame.reset();
    listener.Drain();
  }

  void statusPaneKeepsAtMost200Lines() {
    COutputWnd pane;
    // The test expects kMaxLines to be 200: the list fills to 200 rows, with the last row current
    // and selected.
    for (int i = 1; i <= COutputWnd::kMaxLines; ++i) pane.AddStatusLine("same line");
    QCOMPARE(pane.List()->count(), 200);
    QCOMPARE(pane.List()->currentRow(), 199);
    QVERIFY(pane.List()->item(199)->isSelected());

    // The 201st line empties the list instead of dropping the oldest row, and leaves no selection.
    pane.AddStatusLine("line 201");
    QCOMPARE(pane.List()->count(), 0);
    QVERIFY(pane.List()->selectedItems().isEmpty());

    // After the emptying, the next line is row 0 and is selected.
    pane.AddStatusLine("after");
    QCOMPARE(pane.Lines(), QStringList({"after"}));
    QVERIFY(pane.List()->item(0)->isSelected());
  }

  void warningsOutliveThe200LineRuleAndRepeatsAreCounted() {
    COutputWnd pane;
    QCOMPARE(pane.Tabs()->tabText(0), QString("Status"));
    QCOMPARE(pane.Tabs()->tabText(1), QString("Warnings"));
    pane.AddStatusLine("Start running advertise ...");
    pane.AddStatusLine("fopen file error: 'missing.jpg'");
    pane.AddStatusLine("Cannot bind the sending socket to 10.2.2.2: Cannot assign requested address");
    // Trace: 3 lines, then 197 sending lines make 200; the 198th sending line is the 201st line
    // and empties the list; 2 more sending lines plus the two warning lines leave 4.
    for (int i = 0; i < COutputWnd::kMaxLines; ++i) pane.AddStatusLine("Sending :welcome.jpg ...");
    pane.AddStatusLine("fopen file error: 'missing.jpg'");
    pane.AddStatusLine("The ads changed while ad_version stayed 3: ad_version raised to 4");
    QCOMPARE(pane.Lines().size(), 4);  // the Status tab was emptied at 201 lines
    // Warnings survive the emptying in order of first appearance; the repeated open error keeps
    // its first place and is counted "(2 times)". Start and Sending lines are not warnings.
    QCOMPARE(pane.Warnings(),
             QStringList({"fopen file error: 'missing.jpg' (2 times)",
                          "Cannot bind the sending socket to 10.2.2.2: Cannot assign requested address",
                          "The ads changed while ad_version stayed 3: ad_version raised to 4"}));
    // The tab caption counts the distinct warnings.
    QCOMPARE(pane.Tabs()->tabText(1), QString("Warnings (3)"));
  }

  void theStatusTabKeepsTheOperatorsPlaceAndItsLinesCanBeCopiedAndSaved() {
    COutputWnd pane;
    pane.resize(400, 150);
    pane.show();
    for (int i = 0; i < 100; ++i) pane.AddStatusLine("line " + std::to_string(i));
    QScrollBar* bar = pane.List()->verticalScrollBar();
    // The scroll bar gets a range only after the list is laid out in the shown pane.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, kHangMs);
    QCOMPARE(bar->value(), bar->maximum());  // following the newest
    bar->setValue(10);                       // the operator scrolls up to read
    pane.AddStatusLine("line 100");
    // The operator scrolled up, so a new line leaves the place where it was.
    QCOMPARE(bar->value(), 10);
    bar->setValue(bar->maximum());
    pane.AddStatusLine("line 101");
    // Back at the bottom, new lines are followed again.
    QCOMPARE(bar->value(), bar->maximum());
    // 102 lines (0 to 101) stay under the 200-line rule, so the newest is row 101.
    QCOMPARE(pane.List()->currentRow(), 101);

    pane.List()->clearSelection();
    pane.List()->item(3)->setSelected(true);
    pane.List()->item(5)->setSelected(true);
    pane.List()->setFocus();
    // Copy joins the selected rows in row order with newlines and adds no trailing newline.
    QTest::keySequence(pane.List(), QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QString("line 3\nline 5"));

    TempDir dir("plakor-shell");
    // SaveTo returns an empty string on success and an error text otherwise; each saved line ends
    // with a newline.
    QCOMPARE(pane.List()->SaveTo(QString::fromStdString(dir.File("status.txt"))), QString());
    const std::string saved = ReadFile(dir.File("status.txt"));
    QVERIFY(saved.starts_with("line 0\nline 1\n"));
    QVERIFY(saved.ends_with("line 101\n"));
    QVERIFY(!pane.List()->SaveTo(QString::fromStdString(dir.File("no/such/folder/status.txt"))).isEmpty());
  }

  void linesOfAnotherThreadKeepTheirOrderWhileTheUiThreadWaits() {
    constexpr int kWorkerLines = 150;
    COutputWnd pane;
    pane.AddStatusLine("ui first");
    // The UI thread blocks until the worker is done: AddStatusLine must not
    // need the UI thread.
    std::thread worker([&pane] {
      // The worker adds 150 lines while the UI thread is blocked in wait_for and handles no
      // events, so the lines must be recorded without the UI thread's help.
      for (int i = 0; i < kWorkerLines; ++i) pane.AddStatusLine("worker " + std::to_string(i));
    });
    // The join happens on a third thread so the UI thread's wait is bounded by kHangGuard.
    auto joined = std::async(std::launch::async, [&worker] { worker.join(); });
    QCOMPARE(joined.wait_for(kHangGuard), std::future_status::ready);
    pane.AddStatusLine("ui last");

    QStringList expected{"ui first"};
    for (int i = 0; i < kWorkerLines; ++i) expected << QString("worker %1").arg(i);
    expected << "ui last";
    // Read at once after the join: all worker lines sit between the two UI lines, in the worker's
    // order.
    QCOMPARE(pane.Lines(), expected);
  }

  void linesOfAnotherThreadArriveWhileStopWaitsForTheEngine() {
    constexpr int kExtraLines = 100;
    TempDir data("plakor-shell");
    CopySampleData(data);
    GroupListener listener;
    CMainFrame frame(data.Path(), FakeAdapters({}));
    frame.show();
    QVERIFY(listener.WaitForDatagram() > 0);
    std::promise<void> go;
    // The thread waits for `go`, so its 100 lines are added while Stop is waiting for the engine.
    std::thread other([&frame, started = go.get_future().share()] {
      started.wait();
      for (int i = 0; i < kExtraLines; ++i) frame.OutputWnd()->AddStatusLine("extra " + std::to_string(i));
    });
    // Released just before Stop, so the other thread's lines overlap the wait.
    go.set_value();
    frame.Stop();
    other.join();
    QStringList extras;
    // Collects the "extra " lines and succeeds only when all 100 are there, since some may arrive
    // through the event loop after Stop returns.
    const auto collect = [&] {
      extras.clear();
      for (const QString& line : frame.OutputWnd()->Lines()) {
        if (line.startsWith("extra ")) extras << line;
      }
      return extras.size() == kExtraLines;
    };
    QTRY_VERIFY_WITH_TIMEOUT(collect(), kHangMs);
    // Each extra line keeps the position in which the other thread added it.
    for (int i = 0; i < kExtraLines; ++i) QCOMPARE(extras[i], QString("extra %1").arg(i));
    QVERIFY(frame.OutputWnd()->Lines().contains("Stop running advertise ..."));
  }

  void statusLinesShowUtf8AndGbk() {
    struct Row {
      std::string bytes;
      QString shown;
    };
    // Each row pairs raw bytes with the text the pane should show: plain ASCII, UTF-8, GBK, and a
    // byte valid in neither, which the rows expect to become U+FFFD.
    const Row rows[] = {
        {"Sending :welcome.jpg ...", "Sending :welcome.jpg ..."},
        {"Sending :\xE5\x9B\xBE\xE7\x89\x87.jpg ...", QString::fromUtf8("Sending :图片.jpg ...")},
        {"Sending :\xBB\xB6\xD3\xAD.jpg ...", QString::fromUtf8("Sending :欢迎.jpg ...")},
        {"bad \xFF end", QString::fromUtf8("bad \uFFFD end")},
    };
    COutputWnd pane;
    for (const Row& row : rows) {
      // The conversion on its own and the pane's shown line must agree for every row.
      QCOMPARE(uikit::FromUtf8OrGbk(row.bytes), row.shown);
      pane.AddStatusLine(row.bytes);
      QCOMPARE(pane.Lines().last(), row.shown);
    }
  }

  void adapterSettingRoundTrip() {
    struct Row {
      std::string stored;
      std::optional<std::string> read;
      std::uint32_t address;  // after the text rule, starting from 0
    };
    const Row rows[] = {
        {"Default", "Default", 0},
        {"192.168.1.20", "192.168.1.20", Inet("192.168.1.20")},
        {"abc", "abc", 0},
        {std::string(127, '1'), std::string(127, '1'), 0},
        {std::string(128, '1'), std::nullopt, 0},  // does not fit the reader's buffer
    };
    // init cleared the settings, so nothing is stored before the first row.
    QVERIFY(!StoredEth().has_value());
    for (const Row& row : rows) {
      QVERIFY(CRegedit().StoreAdapterSetting(row.stored));
      QCOMPARE(StoredEth(), row.read);
      // A fresh adapter starts at address 0; ApplyText runs only when a text was read back, and
      // texts that are not dotted addresses ("Default", "abc", the 127 ones) leave it at 0.
      SendingAdapter adapter;
      if (row.read) adapter.ApplyText(*row.read);
      QCOMPARE(adapter.Address(), row.address);
    }
    // The settings land in a file under XDG_CONFIG_HOME, named after the organisation and
    // application.
    const QString file = QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) + "/Kestrion/Plakor.conf";
    QVERIFY(QFile::exists(file));
  }

  // An editor beside a service: the bar and the caption follow what the
  // service publishes, up to its stop. (This test process stands for the
  // living service.)
  void editorBesideAServiceShowsWhatTheServiceSends() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    // The service publishes its state in this file in the data folder, and the editor window reads
    // it.
    const std::string statusFile = data.File(".plakor.status");
    // The pid of this test process, which stays alive, so the published service counts as living.
    const std::string service = std::to_string(::getpid());
    FrameSetup setup;
    setup.adapters = FakeAdapters({});
    // editingOnly makes the frame an editor that does not send; the text becomes the end of the
    // window caption.
    setup.editingOnly = "editing; the stream is sent by process " + service;
    CMainFrame frame(data.Path(), std::move(setup));
    // Before any status file exists the bar says the service has not said what it sends.
    QVERIFY(frame.AirLabel()->text().contains("has not said what it sends"));
    // The bar combines "Sent by process", the pid and the published status text.
    QVERIFY(files::WriteStatusFile(statusFile, {{"program", "plakor"}, {"pid", service}, {"state", "sending"},
                                                {"status", "on air: 2 ads, ad_version 3, 181 datagrams/s"}})
                .Ok());
    QTRY_COMPARE_WITH_TIMEOUT(frame.AirLabel()->text(),
                              QString::fromStdString("Sent by process " + service +
                                                     ": on air: 2 ads, ad_version 3, 181 datagrams/s"),
                              kHangMs);
    QVERIFY(frame.windowTitle().endsWith(QString::fromStdString("editing; the stream is sent by process " + service)));
    // A stopped state changes both the bar and the caption ending.
    QVERIFY(files::WriteStatusFile(statusFile, {{"pid", service}, {"state", "stopped"}, {"status", "stopped"}}).Ok());
    QTRY_COMPARE_WITH_TIMEOUT(frame.AirLabel()->text(),
                              QString::fromStdString("The sending process " + service +
                                                     " stopped: nothing is being sent"),
                              kHangMs);
    QVERIFY(frame.windowTitle().endsWith(
        QString::fromStdString("editing; the sending process " + service + " stopped")));
    // The editor left no temporary configuration file behind.
    QVERIFY(!std::filesystem::exists(data.File("adv_config.ini.tmp")));
  }

  // A service that died without saying so (killed: its process is gone, or
  // its file went stale) is noticed; the window then offers to send, and
  // Start sends from it without reopening it, unless a new service came
  // first, which the window then follows.
  void editorNoticesADeadServiceAndStartThenSends() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    const std::string statusFile = data.File(".plakor.status");
    // The child exits at once and waitpid reaps it, so its pid belongs to no process: a service
    // that is gone.
    const pid_t dead = ::fork();
    QVERIFY(dead >= 0);
    if (dead == 0) ::_exit(0);
    QCOMPARE(::waitpid(dead, nullptr, 0), dead);
    const std::string gone = std::to_string(dead);
    const std::string living = std::to_string(::getpid());
    int takes = 0;
    // Set as heldBy by the first take, which then refuses: a new service took the role first.
    std::string newcomer = "editing; the stream is sent by process " + living;  // the first take finds it
    FrameSetup setup;
    setup.adapters = FakeAdapters({});
    setup.editingOnly = "editing; the stream is sent by process " + gone;
    // Counts the frame's attempts to take over sending; 1 > 1 fails on the first call, and 2 > 1
    // succeeds on the second.
    setup.takeSending = [&](std::string& heldBy) {
      heldBy = newcomer;
      return ++takes > 1;
    };
    CMainFrame frame(data.Path(), std::move(setup));
    const auto publish = [&](const std::string& pid) {
      QVERIFY(
          files::WriteStatusFile(statusFile, {{"pid", pid}, {"state", "sending"}, {"status", "on air: 2 ads"}}).Ok());
    };

    // A status file naming the dead pid is reported as gone, and Start is offered.
    publish(gone);
    const QString goneText = QString::fromStdString("The sending process " + gone +
                                                    " is gone: nothing is being sent; Start sends from this window");
    QTRY_COMPARE_WITH_TIMEOUT(frame.AirLabel()->text(), goneText, kHangMs);
    QVERIFY(frame.windowTitle().endsWith(QString::fromStdString("editing; the sending process " + gone + " is gone")));

    // A living process whose file is older than the bound: gone as well.
    publish(living);
    // Backdates the file by the stale bound plus 5 seconds, so a living pid is also treated as
    // gone.
    std::filesystem::last_write_time(statusFile, std::filesystem::file_time_type::clock::now() -
                                                     files::kStatusStaleAfter - std::chrono::seconds(5));
    QTRY_VERIFY_WITH_TIMEOUT(
        frame.AirLabel()->text().endsWith(" is gone: nothing is being sent; Start sends from this window"), kHangMs);

    // Start, but a new service took the role first: followed, nothing sent here.
    frame.StartAction()->trigger();
    // The first take refused: nothing runs here and the caption follows the newcomer.
    QCOMPARE(takes, 1);
    QVERIFY(!frame.IsRunning());
    QVERIFY(frame.windowTitle().endsWith(QString::fromStdString(newcomer)));
    QVERIFY(HasLineStartingWith(*frame.OutputWnd(), "Start and Stop act on nothing in this window"));
    // The newcomer publishes; the bar then shows what it sends.
    publish(living);
    QTRY_VERIFY_WITH_TIMEOUT(frame.AirLabel()->text().startsWith(QString::fromStdString("Sent by process " + living)),
                             kHangMs);
    frame.StartAction()->trigger();
    // Start with a living service does not try to take over.
    QCOMPARE(takes, 1);  // a living service is left alone

    // That one dies too; now Start sends from this window.
    publish(gone);
    QTRY_COMPARE_WITH_TIMEOUT(frame.AirLabel()->text(), goneText, kHangMs);
    // The second take succeeds: the window runs, its caption returns to the plain frame caption
    // and the pane says it now sends.
    frame.StartAction()->trigger();
    QCOMPARE(takes, 2);
    QVERIFY(frame.IsRunning());
    QCOMPARE(frame.windowTitle(), QString(kFrameCaption));
    QVERIFY(HasLineStartingWith(*frame.OutputWnd(), "The sending process has ended; this window sends the stream now"));
    QTRY_VERIFY_WITH_TIMEOUT(frame.AirLabel()->text().startsWith("Sending "), kHangMs);
    frame.StopAction()->trigger();
    QVERIFY(!frame.IsRunning());
  }

  // A service on another folder sends on the same group and PID: the
  // window that sends says so in its bar, as the headless sender does.
  void frameWarnsOfAnotherSenderOnItsGroupAndPid() {
    TempDir serviceData("plakor-service");
    CopySampleData(serviceData);
    // A real sender on another copy of the sample data, so it uses the same group and PID as the
    // window.
    plakor::CSendThread service(serviceData.Path());
    QVERIFY(service.Start());
    TempDir data("plakor-shell");
    CopySampleData(data);
    CMainFrame frame(data.Path(), FakeAdapters({}));
    // The bar keeps its "Sending " account and adds the warning about the other sender; the pane
    // gets the same line.
    QTRY_VERIFY_WITH_TIMEOUT(frame.AirLabel()->text().contains("Warning: another sender is on 224.1.1.1:10001 with PID 3"),
                             kHangMs);
    QVERIFY(frame.AirLabel()->text().startsWith("Sending "));
    QVERIFY(HasLineStartingWith(*frame.OutputWnd(), "Warning: another sender is on 224.1.1.1:10001 with PID 3"));
    service.Stop();
  }

  // Each frame lives in its own block, so it is destroyed before the next one reads a newly stored
  // adapter.
  void frameBindsToTheStoredAdapterAndNamesABindFailure() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    GroupListener listener;
    {
      // Loopback binds without a bind error, and the bar names the address as it is.
      CRegedit().StoreAdapterSetting("127.0.0.1");
      CMainFrame frame(data.Path(), FakeAdapters({}));
      QCOMPARE(frame.Adapter().Address(), Inet("127.0.0.1"));
      QVERIFY(listener.WaitForDatagram() > 0);
      QVERIFY(!HasLineStartingWith(*frame.OutputWnd(), "Cannot bind"));
      // Not an offered adapter, but one the socket is bound to: named as it is.
      QTRY_VERIFY_WITH_TIMEOUT(frame.AirLabel()->text().contains(" from 127.0.0.1, ad_version "), kHangMs);
    }
    {
      CRegedit().StoreAdapterSetting("abc");
      CMainFrame frame(data.Path(), FakeAdapters({}));
      // "abc" is not an address, so the frame uses address 0.
      QCOMPARE(frame.Adapter().Address(), 0u);
    }
    listener.Drain();
    {
      CRegedit().StoreAdapterSetting("10.9.9.9");  // not on this machine
      CMainFrame frame(data.Path(), FakeAdapters({}));
      QTRY_VERIFY_WITH_TIMEOUT(HasLineStartingWith(*frame.OutputWnd(), "Cannot bind the sending socket to 10.9.9.9: "),
                               kHangMs);
      // The bind failure appears once among the warnings, although sending goes on.
      QCOMPARE(frame.OutputWnd()->Warnings().filter("Cannot bind").size(), 1);  // said once
      QTRY_VERIFY_WITH_TIMEOUT(
          frame.AirLabel()->text().contains(" from 10.9.9.9 (cannot bind: default route), "), kHangMs);
      QVERIFY(listener.WaitForDatagram() > 0);  // sent all the same
    }
  }

  void dialogListsTheAdaptersAndPreselectsTheStoredOne() {
    struct Row {
      std::vector<plakor::NetworkAdapter> adapters;
      std::optional<std::string> stored;
      QStringList shown;
      int selected;
      std::uint32_t address;  // starting from 1.2.3.4
    };
    const QStringList two = {"Default", "192.168.1.20 (eth0)", "10.0.0.5 (eth1)"};
    // Each row gives the offered adapters, the stored text, the expected list, the selected index
    // and the adapter's address after the dialog opens.
    const Row rows[] = {
        {{}, std::nullopt, {"Default"}, 0, Inet("1.2.3.4")},
        {kTwoAdapters, std::nullopt, two, 0, Inet("1.2.3.4")},
        {kTwoAdapters, "10.0.0.5", two, 2, Inet("10.0.0.5")},
        {kTwoAdapters, "192.168.1.20", two, 1, Inet("192.168.1.20")},
        // No longer on the machine: shown as it is, and still the one the engine binds.
        {kTwoAdapters, "10.2.2.2", two + QStringList{"10.2.2.2 (not present)"}, 3, Inet("10.2.2.2")},
        {{}, "10.2.2.2", {"Default", "10.2.2.2 (not present)"}, 1, Inet("10.2.2.2")},
        // On the machine but not offered (loopback here, Wi-Fi elsewhere): the
        // senders bind it, so it is not called absent.
        {kTwoAdapters, "127.0.0.1", two + QStringList{"127.0.0.1 (lo)"}, 3, Inet("127.0.0.1")},
        {kTwoAdapters, "Default", two, 0, Inet("1.2.3.4")},
        {kTwoAdapters, "abc", two, 0, Inet("1.2.3.4")},
        {{{"10.1.1.1", ""}}, std::nullopt, {"Default", "10.1.1.1"}, 0, Inet("1.2.3.4")},
    };
    for (const Row& row : rows) {
      ForgetSettings();
      if (row.stored) CRegedit().StoreAdapterSetting(*row.stored);
      SendingAdapter adapter;
      adapter.SetAddress(Inet("1.2.3.4"));
      // Opened without a configuration file; only the adapter part is checked here.
      CEthSetting dialog(nullptr, adapter, FakeAdapters(row.adapters));
      QStringList items;
      for (int i = 0; i < dialog.AdapterBox()->count(); ++i) items << dialog.AdapterBox()->itemText(i);
      QCOMPARE(items, row.shown);
      QCOMPARE(dialog.AdapterBox()->currentIndex(), row.selected);
      QCOMPARE(adapter.Address(), row.address);
      QCOMPARE(dialog.windowTitle(), QString("Select Ethernet"));
    }
    // Confirming keeps the adapter that is not present, as stored.
    ForgetSettings();
    CRegedit().StoreAdapterSetting("10.2.2.2");
    SendingAdapter adapter;
    CEthSetting dialog(nullptr, adapter, FakeAdapters(kTwoAdapters));
    // OK with an adapter that is not present stores it again unchanged and sets the address from
    // it.
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(StoredEth(), std::optional<std::string>("10.2.2.2"));
    QCOMPARE(adapter.Address(), Inet("10.2.2.2"));
    // Nothing differs from what was stored, so sending is not reported as changed.
    QVERIFY(!dialog.SendingChanged());
  }

  void dialogOkStoresAdapterAndSpeeds() {
    struct Row {
      const char* typed;
      int bitrate;
      const char* figures;
    };
    // Each row gives the typed speed, the bitrate expected in the file and the figures line shown
    // while typing; even 1 KB/s shows 1 datagram/s.
    const Row rows[] = {{"250", 250, "250 KB/s = 453 datagrams/s"},
                        {"1", 1, "1 KB/s = 1 datagrams/s"},
                        {"10000", 10000, "10,000 KB/s = 18,156 datagrams/s"}};
    for (const Row& row : rows) {
      TempDir data("plakor-shell");
      // A file with bitrate 100 and neither send-speed key, so writing them shows the default the
      // dialog uses.
      WriteFile(data.File("adv_config.ini"), "[system]\r\ntotal_pic=0\r\nbitrate=100\r\n");
      plakor::AdConfigFile config;
      config.SetFileName(data.File("adv_config.ini"));
      SendingAdapter adapter;
      {
        CEthSetting dialog(&config, adapter, FakeAdapters(kTwoAdapters));
        dialog.show();
        QCOMPARE(dialog.SpeedEdit()->text(), QString("100"));
        QCOMPARE(dialog.SpeedFigures()->text(), QString("100 KB/s = 181 datagrams/s"));
        QVERIFY(!dialog.SendSpeedEdit()->isVisible());
        QVERIFY(!dialog.TsSpeedEdit()->isVisible());
        dialog.AdapterBox()->setCurrentIndex(1);
        // Cleared, then typed key by key, so the figures line follows the edited text.
        dialog.SpeedEdit()->clear();
        QTest::keyClicks(dialog.SpeedEdit(), row.typed);
        QCOMPARE(dialog.SpeedFigures()->text(), QString(row.figures));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.SendingChanged());
      }
      QCOMPARE(config.GetBitrate(), row.bitrate);
      QCOMPARE(config.GetSendSpeed(), 1);  // missing keys are written as shown: 1
      QCOMPARE(config.GetTsSpeed(), 1);
      QCOMPARE(config.GetTotalPic(), 0);   // the rest of the file is kept
      QCOMPARE(StoredEth(), std::optional<std::string>("192.168.1.20"));
      QCOMPARE(adapter.Address(), Inet("192.168.1.20"));

      // A second dialog reads back the stored speed and preselects the stored adapter.
      CEthSetting again(&config, adapter, FakeAdapters(kTwoAdapters));
      QCOMPARE(again.SpeedEdit()->text(), QString::number(row.bitrate));
      QCOMPARE(again.AdapterBox()->currentIndex(), 1);
    }
  }

  void dialogRefusesSpeedsOutsideTheRangeAndAsksAboveTenThousand() {
    TempDir data("plakor-shell");
    const std::string before = "[system]\r\ntotal_pic=0\r\nbitrate=100\r\n";
    WriteFile(data.File("adv_config.ini"), before);
    plakor::AdConfigFile config;
    config.SetFileName(data.File("adv_config.ini"));
    SendingAdapter adapter;
    struct Refused {
      const char* typed;
      const char* why;
    };
    // Out-of-range numbers and texts that are not whole numbers get different reasons; the figures
    // line shows the reason before OK is pressed.
    const Refused refused[] = {
        {"0", "The speed must be from 1 to 100,000 KB/s."},
        {"100001", "The speed must be from 1 to 100,000 KB/s."},
        {"2147483647", "The speed must be from 1 to 100,000 KB/s."},
        {"abc", "The speed must be a whole number of KB/s, 1 to 100,000 KB/s."},
        {"-5", "The speed must be a whole number of KB/s, 1 to 100,000 KB/s."},
        {"", "The speed must be a whole number of KB/s, 1 to 100,000 KB/s."},
    };
    for (const Refused& row : refused) {
      CEthSetting dialog(&config, adapter, FakeAdapters(kTwoAdapters));
      dialog.show();
      dialog.SpeedEdit()->setText(row.typed);
      QCOMPARE(dialog.SpeedFigures()->text(), QString(row.why));
      // The whole reason is readable inside the dialog, wrapped rather than cut.
      QLabel* figures = dialog.SpeedFigures();
      QTRY_VERIFY_WITH_TIMEOUT(
          figures->fontMetrics().boundingRect(figures->contentsRect(), Qt::TextWordWrap, figures->text()).height() <=
              figures->contentsRect().height(),
          kHangMs);
      QVERIFY(figures->geometry().right() < dialog.width());
      QString said;
      // Reads and accepts the message box OK opens for the refused speed.
      WhenModalOpens([&said](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          said = box->text();
          box->accept();
        }
      });
      QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
      // The box opens from the click; the wait lasts until its text has been read.
      QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty(), kHangMs);
      QCOMPARE(said, QString(row.why));
      QVERIFY(dialog.isVisible());  // still open for a good number
      // A refused speed leaves the file byte for byte as it was.
      QCOMPARE(ReadFile(data.File("adv_config.ini")), before);
    }

    // Above 10,000 KB/s the operator is asked; No keeps the dialog open.
    for (const bool yes : {false, true}) {
      CEthSetting dialog(&config, adapter, FakeAdapters(kTwoAdapters));
      dialog.show();
      dialog.SpeedEdit()->setText("20000");
      QString asked;
      WhenModalOpens([&asked, yes](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          asked = box->text();
          // Answers the confirmation for a speed above 10,000 KB/s with Yes or No.
          box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        }
      });
      QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), kHangMs);
      QVERIFY2(asked.startsWith("Send at 20,000 KB/s = 36,312 datagrams/s?"), qPrintable(asked));
      QCOMPARE(config.GetBitrate(), yes ? 20000 : 100);
      // After No the dialog was never accepted, so its result stays Rejected, QDialog's initial
      // value.
      QCOMPARE(dialog.result(), yes ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
  }

  void dialogCancelStoresNothing() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    const std::string before = ReadFile(data.File("adv_config.ini"));
    CRegedit().StoreAdapterSetting("10.0.0.5");
    plakor::AdConfigFile config;
    config.SetFileName(data.File("adv_config.ini"));
    SendingAdapter adapter;
    CEthSetting dialog(&config, adapter, FakeAdapters(kTwoAdapters));
    dialog.show();
    const std::uint32_t opened = adapter.Address();
    dialog.AdapterBox()->setCurrentIndex(0);
    dialog.SpeedEdit()->setText("999");
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Cancel writes neither the speed to the file nor the adapter to the settings.
    QCOMPARE(ReadFile(data.File("adv_config.ini")), before);
    QCOMPARE(StoredEth(), std::optional<std::string>("10.0.0.5"));
    QCOMPARE(adapter.Address(), opened);
  }

  void ethernetCommandOpensTheDialogOnTheFramesFile() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    CRegedit().StoreAdapterSetting("10.0.0.5");
    CMainFrame frame(data.Path(), FakeAdapters(kTwoAdapters));
    // The frame reads the stored adapter when it is constructed.
    QCOMPARE(frame.Adapter().Address(), Inet("10.0.0.5"));
    frame.show();
    bool answered = false;
    QString offered;
    WhenModalOpens([&answered, &offered](QWidget* modal) {
      auto* dialog = qobject_cast<CEthSetting*>(modal);
      if (dialog == nullptr) return;
      answered = true;
      // Registered inside the dialog's callback so the restart question that follows is answered
      // Yes and its text captured.
      AnswerRestart(QMessageBox::Yes, &offered);
      dialog->AdapterBox()->setCurrentIndex(0);  // "Default"
      dialog->SpeedEdit()->setText("300");
      QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    frame.EthernetAction()->trigger();
    QVERIFY(answered);
    // The change is offered to the air at once: Yes restarts the run.
    QCOMPARE(offered, QString("The stream on the air still has the old speed and adapter. Restart sending now?"));
    // Yes restarted the run: a second start line follows the stop.
    QCOMPARE(ShellLines(*frame.OutputWnd()).filter("running advertise"),
             QStringList({"Start running advertise ...", "Stop running advertise ...", "Start running advertise ..."}));
    QVERIFY(frame.IsRunning());
    QCOMPARE(StoredEth(), std::optional<std::string>("Default"));
    // "Default" gives address 0.
    QCOMPARE(frame.Adapter().Address(), 0u);
    plakor::AdConfigFile config;
    config.SetFileName(frame.AdConfigPath());
    QCOMPARE(config.GetBitrate(), 300);
    QCOMPARE(config.GetTotalPic(), 3);

    QString version;
    WhenModalOpens([&version](QWidget* modal) {
      // The About dialog's version label is read, then the dialog is closed.
      if (auto* label = modal->findChild<QLabel*>("VersionLabel")) version = label->text();
      modal->close();
    });
    frame.AboutAction()->trigger();
    QCOMPARE(version, QString("V1.07"));
    frame.Stop();
  }

  void displayIsCheckedBeforeQtStarts() {
    TempDir runtime("plakor-shell-runtime");
    // Kept so QT_QPA_PLATFORM can be restored after the run.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A display that refuses (no cookie): the program says so in one line and
    // ends with 1 instead of Qt's abort.
    const testsupport::FakeXServer refusing(6081, testsupport::FakeXServer::Answer::kRefuse,
                                            "No protocol specified");
    ::setenv("QT_QPA_PLATFORM", "", 1);
    ::setenv("WAYLAND_DISPLAY", "", 1);
    ::setenv("DISPLAY", "127.0.0.1:81", 1);
    // The program's error stream goes to a temporary file, so its one line can be read back.
    std::FILE* err = std::tmpfile();
    platform::SignalWaiter signalWaiter;
    int argc = 1;
    char name[] = "plakor";
    char* argv[] = {name, nullptr};
    // Runs the whole window program against the refusing display; it must return 1 before Qt
    // starts.
    QCOMPARE(RunPlakorWindow(runtime.Path(), signalWaiter, argc, argv, err), 1);
    std::rewind(err);
    char said[512] = {};
    // fgets reads only the first line; the comparison expects the whole message there, ending in a
    // newline.
    QVERIFY(std::fgets(said, sizeof said, err) != nullptr);
    std::fclose(err);
    QCOMPARE(QString(said), QString("plakor: the display 127.0.0.1:81 refused the window (No protocol "
                                    "specified); run plakor --headless to send without a window\n"));
    qputenv("QT_QPA_PLATFORM", platform);
  }

  // Sending from a loopback address is allowed, and named: nothing of it
  // leaves the machine.
  void statusBarTellsWhatIsOnTheAirAndNamesALoopbackAdapter() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    std::string ini = ReadFile(data.File("adv_config.ini"));
    // "bitrate=100\r\n" is 13 characters and "ad_version=1\r\n" is 14, so each replace swaps
    // exactly the old key line.
    ini.replace(ini.find("bitrate=100\r\n"), 13, "bitrate=5000\r\n");
    ini.replace(ini.find("ad_version=1\r\n"), 14, "ad_version=5\r\n");
    WriteFile(data.File("adv_config.ini"), ini);
    CRegedit().StoreAdapterSetting("127.0.0.1");
    GroupListener listener;
    CMainFrame frame(data.Path(), FakeAdapters({}));
    frame.show();
    QVERIFY(listener.WaitForDatagram() > 0);
    // The achieved rate may show beside the configured one on a busy machine.
    const QRegularExpression line(
        "^Sending 5,000 KB/s( \\([0-9,]+ KB/s achieved\\))? to 224\\.1\\.1\\.1:10001 from 127\\.0\\.0\\.1, "
        "ad_version 5, pass ([0-9]+), [0-9.]+ m?s a pass; the boxes receive nothing from a loopback address$");
    // Retried until the bar shows the full account for a loopback sender.
    QTRY_VERIFY_WITH_TIMEOUT(line.match(frame.AirLabel()->text()).hasMatch(), kHangMs);
    // A loopback sender is shown in the red the bar uses for problems.
    QVERIFY(frame.AirLabel()->styleSheet().contains("color: #c00000"));
    // The pass number moves on as passes go out.
    const int pass = line.match(frame.AirLabel()->text()).captured(2).toInt();
    QTRY_VERIFY_WITH_TIMEOUT(line.match(frame.AirLabel()->text()).captured(2).toInt() > pass, kHangMs);

    // The dialog names the interface of the address.
    QString shownAdapter;
    WhenModalOpens([&shownAdapter](QWidget* modal) {
      if (auto* dialog = qobject_cast<CEthSetting*>(modal)) {
        shownAdapter = dialog->AdapterBox()->currentText();
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
      }
    });
    frame.EthernetAction()->trigger();
    // The dialog names the interface of the stored loopback address, "lo".
    QCOMPARE(shownAdapter, QString("127.0.0.1 (lo)"));

    frame.Stop();
    // Stopping changes the bar to its stopped text and still gives it a colour.
    QCOMPARE(frame.AirLabel()->text(), QString("Nothing is being sent: stopped"));
    QVERIFY(frame.AirLabel()->styleSheet().contains("color"));
  }

  // Sends that fail turn the bar red with the reason, and it clears once
  // they work again; the run goes on throughout.
  void aFailingSendTurnsTheBarRedUntilSendsWorkAgain() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    SwitchableNetwork network;
    FrameSetup setup;
    setup.adapters = FakeAdapters({});
    // The frame sends through sockets from a network the test can cut and restore.
    setup.socketMaker = network.Maker();
    CMainFrame frame(data.Path(), std::move(setup));
    frame.show();
    QTRY_VERIFY_WITH_TIMEOUT(frame.AirLabel()->text().startsWith("Sending 100 KB/s to 224.1.1.1:10001"), kHangMs);
    // A working send has no style sheet: the bar is in its normal colour.
    QVERIFY(frame.AirLabel()->styleSheet().isEmpty());

    network.Cut(true);
    QTRY_COMPARE_WITH_TIMEOUT(frame.AirLabel()->text(),
                              QString("Nothing reaches 224.1.1.1:10001: Network is unreachable"), kHangMs);
    QVERIFY(frame.AirLabel()->styleSheet().contains("color: #c00000"));
    // The run goes on while sends fail.
    QVERIFY(frame.IsRunning());

    // The number taken before the network is restored; a larger number afterwards shows sending
    // resumed.
    const std::uint64_t before = network.Taken();
    network.Cut(false);
    QTRY_VERIFY_WITH_TIMEOUT(frame.AirLabel()->text().startsWith("Sending 100 KB/s to 224.1.1.1:10001"), kHangMs);
    QVERIFY(frame.AirLabel()->styleSheet().isEmpty());
    QVERIFY(network.Taken() > before);
    // The failure is warned once, and the pane says when sending works again.
    QCOMPARE(frame.OutputWnd()->Warnings().filter("Sending to 224.1.1.1:10001 fails: Network is unreachable").size(), 1);
    QVERIFY(frame.OutputWnd()->Lines().contains("Sending to 224.1.1.1:10001 works again"));
    frame.Stop();
  }

  // A stored bitrate the window does not take as a speed is named in the
  // bar and in the dialog, where a typed speed then replaces the note.
  void aStoredBitrateNotTakenAsASpeedIsNamed() {
    struct Row {
      const char* bitrate;
      QString bar;  // a pattern
      const char* dialogNote;
    };
    // Each row gives a stored bitrate, the expected bar pattern and the dialog's note: 0 sends
    // nothing, -1 is replaced by 100 KB/s, and a value above 100,000 KB/s is sent as fast as the
    // machine can.
    const Row rows[] = {
        {"0", "^Nothing is being sent: bitrate 0 in .*adv_config\\.ini; choose a speed under Setting, Ethernet$",
         "bitrate=0 in adv_config.ini sends nothing. The speed must be from 1 to 100,000 KB/s."},
        {"-1",
         "^Sending 100 KB/s .*; bitrate=-1 in adv_config\\.ini is no speed: 100 KB/s is sent instead$",
         "bitrate=-1 in adv_config.ini is no speed: 100 KB/s is sent instead. 100 KB/s = 181 datagrams/s"},
        {"2147483647",
         "^Sending [0-9,]+ KB/s achieved to 224\\.1\\.1\\.1:10001 .*; bitrate=2147483647 in adv_config\\.ini "
         "lies above 100,000 KB/s: the stream goes out as fast as the machine can send it$",
         "bitrate=2147483647 in adv_config.ini lies above 100,000 KB/s: the stream goes out as fast as the "
         "machine can send it. The speed must be from 1 to 100,000 KB/s."},
    };
    for (const Row& row : rows) {
      TempDir data("plakor-shell");
      CopySampleData(data);
      std::string ini = ReadFile(data.File("adv_config.ini"));
      // "bitrate=100\r\n" is 13 characters, so only the key line is replaced.
      ini.replace(ini.find("bitrate=100\r\n"), 13, std::string("bitrate=") + row.bitrate + "\r\n");
      WriteFile(data.File("adv_config.ini"), ini);
      SwitchableNetwork network;
      FrameSetup setup;
      setup.adapters = FakeAdapters({});
      setup.socketMaker = network.Maker();
      CMainFrame frame(data.Path(), std::move(setup));
      frame.show();
      const QRegularExpression bar(row.bar);
      QTRY_VERIFY2_WITH_TIMEOUT(bar.match(frame.AirLabel()->text()).hasMatch(), qPrintable(frame.AirLabel()->text()),
                                kHangMs);
      QVERIFY(frame.AirLabel()->styleSheet().contains("color: #c00000"));

      QString opened;
      QString typed;
      bool typedInRed = true;
      WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<CEthSetting*>(modal);
        if (dialog == nullptr) return;
        opened = dialog->SpeedFigures()->text();
        // Selecting all first makes the typed "250" replace the old text.
        dialog->SpeedEdit()->selectAll();
        QTest::keyClicks(dialog->SpeedEdit(), "250");
        typed = dialog->SpeedFigures()->text();
        typedInRed = dialog->SpeedFigures()->styleSheet().contains("color");
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
      });
      frame.EthernetAction()->trigger();
      QCOMPARE(opened, QString(row.dialogNote));
      QCOMPARE(typed, QString("250 KB/s = 453 datagrams/s"));
      // A typed valid speed replaces the note with plain figures, without a colour.
      QVERIFY(!typedInRed);
      frame.Stop();
    }
  }

  void statusBarSaysWhyAFailedRunSendsNothing() {
    TempDir data("plakor-shell");  // no adv_config.ini
    CMainFrame frame(data.Path(), FakeAdapters({}));
    frame.show();
    const QString expected =
        QString::fromStdString("Nothing is being sent: " + data.File("adv_config.ini") + " is missing or cannot be read");
    QTRY_COMPARE_WITH_TIMEOUT(frame.AirLabel()->text(), expected, kHangMs);
    QVERIFY(frame.AirLabel()->styleSheet().contains("color"));
    // A file with ad_version but no total_pic; Stop and Start make the run read it again.
    WriteFile(data.File("adv_config.ini"), "[system]\r\nad_version=1\r\n");
    frame.Stop();
    frame.Start();
    QTRY_COMPARE_WITH_TIMEOUT(frame.AirLabel()->text(),
                              QString::fromStdString("Nothing is being sent: " + data.File("adv_config.ini") +
                                                     " has no usable total_pic in [system]"),
                              kHangMs);
    frame.Stop();
  }

  // The bar's reason follows the file: one put back clears the red and
  // offers Start, which then sends it.
  void theBarsReasonFollowsTheFileAndAnEmptyCatalogueIsNamed() {
    TempDir data("plakor-shell");  // no adv_config.ini yet
    GroupListener listener;
    CMainFrame frame(data.Path(), FakeAdapters({}));
    frame.show();
    QTRY_COMPARE_WITH_TIMEOUT(frame.AirLabel()->text(),
                              QString::fromStdString("Nothing is being sent: " + data.File("adv_config.ini") +
                                                     " is missing or cannot be read"),
                              kHangMs);
    QVERIFY(frame.AirLabel()->styleSheet().contains("color: #c00000"));
    // The failed run still counts as running, so Start stays disabled.
    QVERIFY(!frame.StartAction()->isEnabled());

    // Putting the file back changes the bar without a restart: no red, and Start is enabled.
    CopySampleData(data);
    QTRY_COMPARE_WITH_TIMEOUT(frame.AirLabel()->text(),
                              QString::fromStdString("Nothing is being sent: " + data.File("adv_config.ini") +
                                                     " can be read again; Start sends it"),
                              kHangMs);
    QVERIFY(frame.AirLabel()->styleSheet().isEmpty());
    QVERIFY(frame.StartAction()->isEnabled());
    ClickToolButton(frame, frame.StartAction());
    QVERIFY(!frame.StartAction()->isEnabled());
    QVERIFY(listener.WaitForDatagram() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(frame.AirLabel()->text().startsWith("Sending 100 KB/s to 224.1.1.1:10001"), kHangMs);
    frame.Stop();

    TempDir empty("plakor-shell");
    // A readable file listing no ads gets its own reason in the bar.
    WriteFile(empty.File("adv_config.ini"), "[system]\r\ntotal_pic=0\r\nad_version=1\r\n");
    CMainFrame emptyFrame(empty.Path(), FakeAdapters({}));
    QTRY_COMPARE_WITH_TIMEOUT(emptyFrame.AirLabel()->text(),
                              QString::fromStdString("Nothing is being sent: the catalogue lists no ads (total_pic=0 in " +
                                                     empty.File("adv_config.ini") + ")"),
                              kHangMs);
    QVERIFY(emptyFrame.AirLabel()->styleSheet().contains("color: #c00000"));
    emptyFrame.Stop();
  }

  // A reload that brings many warnings, and a bar with a long account,
  // never make the window bigger: the panes scroll.
  void aReloadWithManyWarningsKeepsTheWindowsSize() {
    constexpr int kMissingAds = 120;
    TempDir data("plakor-shell");
    CopySampleData(data);
    // A long account in the bar: a bitrate not taken and a loopback adapter.
    std::string ini = ReadFile(data.File("adv_config.ini"));
    // A bitrate not taken as a speed adds a note to the bar; with the loopback adapter the account
    // gets long.
    ini.replace(ini.find("bitrate=100\r\n"), 13, "bitrate=-1\r\n");
    WriteFile(data.File("adv_config.ini"), ini);
    CRegedit().StoreAdapterSetting("127.0.0.1");
    const std::unique_ptr<CMainFrame> frame = OpenPlakorWindow(data.Path(), {.adapters = FakeAdapters({})});
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    const QSize opened = frame->size();
    QTRY_VERIFY_WITH_TIMEOUT(frame->AirLabel()->text().endsWith("from a loopback address"), kHangMs);
    // The bar's text is wider than the window, yet the window did not grow; the tooltip holds the
    // whole text.
    QVERIFY(frame->AirLabel()->fontMetrics().horizontalAdvance(frame->AirLabel()->text()) > opened.width());
    QVERIFY(frame->AirLabel()->toolTip() == frame->AirLabel()->text());
    QApplication::processEvents();
    QCOMPARE(frame->size(), opened);

    // "total_pic=3" is 11 characters; it becomes 123, and entries 4 to 123 name pictures that do
    // not exist.
    ini.replace(ini.find("total_pic=3"), 11, "total_pic=" + std::to_string(3 + kMissingAds));
    for (int n = 4; n <= 3 + kMissingAds; ++n) {
      ini += "[pic-" + std::to_string(n) + "]\r\npath=missing-picture-with-a-long-name-" + std::to_string(n) +
             ".jpg\r\nadv_type=2\r\n";
    }
    WriteFile(data.File("adv_config.ini"), ini);
    // Reloading without Stop and Start produces one warning for each missing picture.
    ClickToolButton(*frame, frame->PutOnAirAction());
    QTRY_VERIFY_WITH_TIMEOUT(frame->OutputWnd()->Warnings().size() >= kMissingAds, kHangMs);
    QTRY_VERIFY_WITH_TIMEOUT(frame->OutputWnd()->Lines().filter("Reloaded: ").size() == 1, kHangMs);
    QApplication::processEvents();
    // After the reload and its warnings the window still has the size it opened with.
    QCOMPARE(frame->size(), opened);
    QVERIFY(frame->OutputWnd()->WarningList()->verticalScrollBar()->maximum() >= 0);
    frame->Stop();
  }

  // Edits stored while the window sends wait for a reload; the bar counts
  // them, and Reload puts them on the air with no Stop and Start.
  void storedChangesAreCountedAndReloadPutsThemOnTheAir() {
    TempDir data("plakor-shell");
    CopySampleData(data);
    // Receives the group's sections, so the ad_version actually on the air can be checked.
    testsupport::GroupReceiver air(kGroup, kPort);
    QVERIFY(air.Ready());
    const std::unique_ptr<CMainFrame> frame = OpenPlakorWindow(data.Path(), {.adapters = FakeAdapters({})});
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    QTRY_VERIFY_WITH_TIMEOUT(frame->AirLabel()->text().contains(", ad_version 1, "), kHangMs);
    QVERIFY(WaitForVersionOnAir(air, 1));

    auto* catalogue = frame->CatalogueDock()->findChild<QTreeWidget*>("catalogueTree");
    QTreeWidgetItem* welcome = FindItem(catalogue, "welcome.jpg");
    QVERIFY(welcome != nullptr);
    catalogue->scrollToItem(welcome);
    QTest::mouseClick(catalogue->viewport(), Qt::LeftButton, {}, catalogue->visualItemRect(welcome).center());
    auto* editor = qobject_cast<CPlakorView*>(frame->EditorForm());
    QTRY_COMPARE_WITH_TIMEOUT(editor->BoundEntry(), 1, kHangMs);
    auto* text2 = editor->findChild<QLineEdit*>("text2Field");
    text2->setFocus();
    text2->end(false);
    QTest::keyClicks(text2, "!!!");  // three stored changes
    plakor::AdConfigFile config;
    config.SetFileName(frame->AdConfigPath());
    QCOMPARE(config.GetAdText2(1), std::string("Welcome!!!"));
    // The three stored changes raised ad_version from 1 to 4.
    QCOMPARE(config.GetAdVersion(), 4);
    QTRY_VERIFY_WITH_TIMEOUT(frame->AirLabel()->text().endsWith("; 3 changes not on the air yet"), kHangMs);
    // The bar still names version 1, the one on the air, and counts the changes waiting.
    QVERIFY(frame->AirLabel()->text().contains(", ad_version 1, "));

    ClickToolButton(*frame, frame->PutOnAirAction());
    QTRY_VERIFY_WITH_TIMEOUT(frame->OutputWnd()->Lines().contains("Reloaded: the new ads are on the air, ad_version 4"),
                             kHangMs);
    QVERIFY(WaitForVersionOnAir(air, 4));
    QTRY_VERIFY_WITH_TIMEOUT(frame->AirLabel()->text().contains(", ad_version 4, ") &&
                                 !frame->AirLabel()->text().contains("not on the air yet"),
                             kHangMs);
    const QStringList shell = ShellLines(*frame->OutputWnd());
    // The reload line appears, with no stop and only one start, so the run was never restarted.
    QVERIFY(shell.contains(QString(plakor::kReloadLine)));
    QVERIFY(!shell.contains("Stop running advertise ..."));
    QCOMPARE(shell.count("Start running advertise ..."), 1);
    frame->Stop();
  }

  void panesCannotBeTabbedAndTheLayoutCanBeReset() {
    TempDir data("plakor-shell");  // no file: the runs end at once
    {
      CMainFrame frame(data.Path(), FakeAdapters({}));
      frame.show();
      // The frame turns off tabbed and nested docks.
      QVERIFY(!(frame.dockOptions() & QMainWindow::AllowTabbedDocks));
      QVERIFY(!(frame.dockOptions() & QMainWindow::AllowNestedDocks));
      // A layout with tabs, as an older window could save it.
      frame.tabifyDockWidget(frame.CatalogueDock(), frame.ChannelDock());
      // Tabs are forced here to stand for a layout that had them when it was saved.
      QVERIFY(!frame.tabifiedDockWidgets(frame.CatalogueDock()).isEmpty());
      frame.Stop();
      QVERIFY(frame.close());
    }
    // The reopened frame drops the tabs and puts each pane back in its area.
    CMainFrame again(data.Path(), FakeAdapters({}));
    again.show();
    QVERIFY(again.tabifiedDockWidgets(again.CatalogueDock()).isEmpty());
    QCOMPARE(again.dockWidgetArea(again.CatalogueDock()), Qt::LeftDockWidgetArea);
    QCOMPARE(again.dockWidgetArea(again.ChannelDock()), Qt::RightDockWidgetArea);

    // View, Reset layout puts moved panes back.
    again.removeDockWidget(again.ChannelDock());
    // Moves the channel pane to the bottom, so Reset layout has something to undo.
    again.addDockWidget(Qt::BottomDockWidgetArea, again.ChannelDock());
    again.ChannelDock()->show();
    QCOMPARE(again.dockWidgetArea(again.ChannelDock()), Qt::BottomDockWidgetArea);
    QVERIFY(again.ResetLayoutAction()->isEnabled());
    // Reset puts all three panes back in their own areas and keeps the channel pane visible.
    again.ResetLayoutAction()->trigger();
    QCOMPARE(again.dockWidgetArea(again.ChannelDock()), Qt::RightDockWidgetArea);
    QCOMPARE(again.dockWidgetArea(again.OutputWnd()), Qt::BottomDockWidgetArea);
    QCOMPARE(again.dockWidgetArea(again.CatalogueDock()), Qt::LeftDockWidgetArea);
    QVERIFY(again.ChannelDock()->isVisible());
    again.Stop();
  }

  void aSqueezedLayoutIsNotKept() {
    TempDir data("plakor-shell");  // no file: the runs end at once
    int defaultWidth = 0;
    {
      CMainFrame frame(data.Path(), FakeAdapters({}));
      frame.show();
      QTRY_VERIFY_WITH_TIMEOUT(frame.CatalogueDock()->width() > 0, kHangMs);
      defaultWidth = frame.CatalogueDock()->width();
      // Squeezes the catalogue to 1 pixel wide before closing.
      frame.resizeDocks({frame.CatalogueDock()}, {1}, Qt::Horizontal);
      QTRY_VERIFY_WITH_TIMEOUT(frame.CatalogueDock()->width() < defaultWidth / 2, kHangMs);
      frame.Stop();
      QVERIFY(frame.close());
    }
    CMainFrame again(data.Path(), FakeAdapters({}));
    again.show();
    // The reopened frame ignores the squeezed width and uses the default again.
    QTRY_COMPARE_WITH_TIMEOUT(again.CatalogueDock()->width(), defaultWidth, kHangMs);
    again.Stop();
  }

  void windowPlaceAndPanesAreKeptPerUser() {
    TempDir data("plakor-shell");  // no file: the runs end at once
    {
      CMainFrame frame(data.Path(), FakeAdapters({}));
      frame.show();
      // A size and a pane height set before closing must come back in the next frame.
      frame.resize(900, 600);
      frame.resizeDocks({frame.OutputWnd()}, {180}, Qt::Vertical);
      QTRY_COMPARE_WITH_TIMEOUT(frame.OutputWnd()->height(), 180, kHangMs);
      frame.Stop();
      QVERIFY(frame.close());
    }
    CMainFrame again(data.Path(), FakeAdapters({}));
    again.show();
    QCOMPARE(again.size(), QSize(900, 600));
    QTRY_COMPARE_WITH_TIMEOUT(again.OutputWnd()->height(), 180, kHangMs);
    again.Stop();
  }
};

int main(int argc, char** argv) {
  // Built before QApplication and kept until the tests end, so no test reads or writes the real
  // settings.
  const testsupport::IsolatedSettings settings;
  QApplication application(argc, argv);
  PlakorShellTest test;
  // qExec runs every test function of the object with the command-line options.
  return QTest::qExec(&test, argc, argv);
}

#include "PlakorShellTest.moc"
