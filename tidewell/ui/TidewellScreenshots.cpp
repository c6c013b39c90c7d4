// Renders the channel list window with the sample channel list and a few
// log lines into the folder given as the only argument.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include "tidewell/ui/TidewellDialog.h"
#include "uikit/Screenshots.h"

namespace {

constexpr int kLogLinesWanted = 4;
constexpr int kWaitBoundMs = 5000;

// Sends nowhere: the picture needs the log lines, not the datagrams.
class DiscardSink : public sink::DatagramSink {
 public:
  int SendDatagram(std::span<const std::uint8_t> datagram) override {
    return static_cast<int>(datagram.size());
  }
};

}  // namespace

int main(int argc, char** argv) {
  QDir folder;
  if (const int failed = uikit::PrepareScreenshotFolder(argc, argv, folder)) return failed;
  QTemporaryDir work;
  if (!work.isValid()) return 1;
  // The stored adapter choice of whoever runs this must not show.
  setenv("XDG_CONFIG_HOME", QFile::encodeName(work.path()).constData(), 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QLatin1String(tidewell::ui::kApplicationName));

  const QString config = work.filePath(QStringLiteral("config.txt"));
  if (!QFile::copy(QStringLiteral(TIDEWELL_SAMPLE_DIR "/config.txt"), config)) {
    std::fprintf(stderr, "tidewell_screenshots: no sample channel list\n");
    return 1;
  }
  tidewell::ui::TidewellWindowSetup setup;
  setup.configPath = QFile::encodeName(config).toStdString();
  setup.listAdapters = [] { return QStringList{QStringLiteral("192.168.10.20")}; };
  setup.makeBroadcastSink = [](std::uint32_t) -> tidewell::BroadcastSinkFactory {
    return [] { return tidewell::BroadcastSink{std::make_unique<DiscardSink>(), {}}; };
  };
  setup.loopOptions.packetPause = std::chrono::milliseconds(0);
  tidewell::ui::TidewellDialog dialog(std::move(setup));
  dialog.show();

  auto* log = dialog.findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
  QDeadlineTimer deadline(kWaitBoundMs);
  while (log->blockCount() <= kLogLinesWanted && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  // Show a clicked row, as an operator sees the window while editing.
  dialog.findChild<QTableWidget*>(QStringLiteral("channelList"))->selectRow(1);
  QApplication::processEvents();

  const bool ok =
      uikit::SaveScreenshot(dialog.grab().toImage(), folder, "tidewell_channel_list.png");
  dialog.reject();
  return ok ? 0 : 1;
}
