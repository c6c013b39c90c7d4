// Renders the Plakor main window on the sample data and the network
// settings dialog into the folder given as the only argument.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStatusBar>
#include <QTabWidget>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>

#include "tests/plakor/ui/shell/ShellTestSupport.h"
#include "plakor/config/AdConfigFile.h"
#include "plakor/ui/shell/CEthSetting.h"
#include "plakor/ui/shell/CMainFrame.h"
#include "plakor/ui/shell/COutputWnd.h"
#include "plakor/ui/shell/CRegedit.h"
#include "plakor/ui/shell/PlakorWindow.h"
#include "common/ui/uikit/Screenshots.h"

using namespace plakor::ui;

namespace {

constexpr QSize kWindowSize(1000, 680);
constexpr int kShownSendingLines = 4;
constexpr int kMaxWaitedDatagrams = 100000;  // a bound only; a few hundred come per second

}  // namespace

int main(int argc, char** argv) {
  QDir folder;
  if (const int failed = uikit::PrepareScreenshotFolder(argc, argv, folder)) return failed;
  testsupport::TempDir settings("plakor-screenshots-config");
  ::setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);  // never the user's settings
  QApplication application(argc, argv);

  testsupport::TempDir data("plakor-screenshots");
  test::CopySampleData(data);
  // The channel list the broadcaster of the same installation sends.
  QFile::copy(PLAKOR_SAMPLE_DIR "/../tidewell/config.txt", QString::fromStdString(data.File("config.txt")));
  const AdapterLister adapters = [] {
    return std::vector<plakor::NetworkAdapter>{{"192.168.1.20", "eth0"}, {"10.0.0.5", "eth1"}};
  };
  test::GroupListener listener;
  const std::unique_ptr<CMainFrame> window = OpenPlakorWindow(data.Path(), {.adapters = adapters});
  CMainFrame& frame = *window;
  frame.resize(kWindowSize);
  frame.show();
  // The first ad chosen in the catalogue, as an operator would, fills the editor.
  if (auto* tree = frame.CatalogueDock()->findChild<QTreeWidget*>("catalogueTree")) {
    const QList<QTreeWidgetItem*> found =
        tree->findItems("welcome.jpg", Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) {
      tree->scrollToItem(found.first());
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
    }
  }
  // Let the engine send a little, so the pane shows its own lines.
  const auto sendingLines = [&frame] {
    int count = 0;
    for (const QString& line : frame.OutputWnd()->Lines()) count += line.startsWith("Sending :");
    return count;
  };
  for (int datagrams = 0; datagrams < kMaxWaitedDatagrams && sendingLines() < kShownSendingLines;
       ++datagrams) {
    if (listener.WaitForDatagram() == 0) break;
  }
  QApplication::processEvents();
  frame.RefreshAirLabel();
  bool ok =
      uikit::SaveScreenshot(frame.grab().toImage(), folder, "plakor-main-window.png");
  ok = uikit::SaveScreenshot(frame.statusBar()->grab().toImage(), folder, "plakor-status-bar-sending.png") && ok;

  // The dialog shows a chosen adapter; the window itself sends on "Default".
  CRegedit().StoreAdapterSetting("192.168.1.20");
  plakor::AdConfigFile config;
  config.SetFileName(frame.AdConfigPath());
  CEthSetting dialog(&config, frame.Adapter(), adapters, &frame);
  dialog.show();
  QApplication::processEvents();
  ok = uikit::SaveScreenshot(dialog.grab().toImage(), folder, "plakor-network-settings.png") &&
       ok;
  dialog.close();

  // Warnings: a picture that is missing, an adapter the machine does not
  // have, and the same again at the next Start.
  frame.Stop();
  std::string ini = testsupport::ReadFile(data.File("adv_config.ini"));
  ini.replace(ini.find("total_pic=3"), 11, "total_pic=4");
  ini += "[pic-4]\r\npath=summer_sale.jpg\r\nname=summer_sale.jpg\r\nadv_type=2\r\n";
  test::WriteFile(data.File("adv_config.ini"), ini);
  frame.Adapter().ApplyText("10.2.2.2");
  for (int run = 0; run < 2; ++run) {
    frame.Start();
    const QDeadlineTimer built(test::kHangGuard.count());
    while (frame.OutputWnd()->Warnings().size() < 2 && !built.hasExpired()) QApplication::processEvents();
    listener.WaitForDatagram();
    frame.Stop();
  }
  frame.OutputWnd()->Tabs()->setCurrentIndex(1);
  frame.RefreshAirLabel();
  QApplication::processEvents();
  ok = uikit::SaveScreenshot(frame.OutputWnd()->grab().toImage(), folder, "plakor-warnings.png") && ok;
  ok = uikit::SaveScreenshot(frame.statusBar()->grab().toImage(), folder, "plakor-status-bar-stopped.png") && ok;
  frame.close();

  // A network that no longer carries the stream, and a picture cut short:
  // the bar in red with the reason, the editor's note naming the cut.
  testsupport::TempDir cutData("plakor-screenshots-cut");
  test::CopySampleData(cutData);
  QFile::copy(PLAKOR_SAMPLE_DIR "/../tidewell/config.txt", QString::fromStdString(cutData.File("config.txt")));
  const std::string jpeg = testsupport::ReadFile(cutData.File("welcome.jpg"));
  test::WriteFile(cutData.File("welcome.jpg"), jpeg.substr(0, jpeg.size() / 2));
  test::SwitchableNetwork network;
  network.Cut(true);
  const std::unique_ptr<CMainFrame> failing =
      OpenPlakorWindow(cutData.Path(), {.adapters = adapters, .socketMaker = network.Maker()});
  failing->resize(kWindowSize);
  failing->show();
  if (auto* tree = failing->CatalogueDock()->findChild<QTreeWidget*>("catalogueTree")) {
    const QList<QTreeWidgetItem*> found = tree->findItems("welcome.jpg", Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) {
      tree->scrollToItem(found.first());
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
    }
  }
  const QDeadlineTimer failed(test::kHangGuard.count());
  while (!failing->AirLabel()->text().startsWith("Nothing reaches") && !failed.hasExpired()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  QApplication::processEvents();
  ok = uikit::SaveScreenshot(failing->grab().toImage(), folder, "plakor-send-fails-cut-picture.png") && ok;
  ok = uikit::SaveScreenshot(failing->statusBar()->grab().toImage(), folder, "plakor-status-bar-send-fails.png") &&
       ok;
  ok = uikit::SaveScreenshot(failing->EditorForm()->grab().toImage(), folder, "plakor-editor-cut-picture.png") && ok;
  failing->close();
  return ok ? 0 : 1;
}
