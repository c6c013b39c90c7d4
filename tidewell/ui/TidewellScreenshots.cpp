// Renders the channel list window with the sample channel list and a few
// log lines, the window with more channels than six sections carry, and the
// message of a file read only in part, into the folder given as the only
// argument.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <memory>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include "tidewell/ChannelListFile.h"
#include "tidewell/ui/TidewellDialog.h"
#include "common/ui/uikit/Screenshots.h"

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

tidewell::ui::TidewellWindowSetup SetupFor(const QString& config) {
  tidewell::ui::TidewellWindowSetup setup;
  setup.configPath = QFile::encodeName(config).toStdString();
  setup.listAdapters = [] { return QStringList{QStringLiteral("192.168.10.20")}; };
  setup.makeBroadcastSink = [](std::uint32_t) -> tidewell::BroadcastSinkFactory {
    return [] { return tidewell::BroadcastSink{std::make_unique<DiscardSink>(), {}}; };
  };
  setup.loopOptions.packetPause = std::chrono::milliseconds(0);
  return setup;
}

void WaitFor(const std::function<bool()>& condition) {
  QDeadlineTimer deadline(kWaitBoundMs);
  while (!condition() && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool WriteText(const QString& path, const std::string& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(text.data(), static_cast<qint64>(text.size())) ==
             static_cast<qint64>(text.size());
}

std::string ChannelLine(int number, const std::string& name, const std::string& address) {
  return "@mcast:" + std::to_string(number) + ":" + name + ":" + address + ":5000::1:0#\r\n";
}

// 299 channels of 8-byte names: six sections carry 240.
bool RenderChannelsNotOnAir(const QDir& folder, const QString& config) {
  std::string text = "IPTV multicast IP List\r\n@freq:10#\r\n@version:4#\r\n@index:1#\r\n";
  for (int i = 0; i < 299; ++i)
    text += ChannelLine(101 + i, "CH-" + std::to_string(100000 + i).substr(1),
                        "239.1." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1));
  text += "@end#\r\n";
  if (!WriteText(config, text)) return false;
  tidewell::ui::TidewellDialog dialog(SetupFor(config));
  dialog.show();
  auto* status = dialog.findChild<QLabel*>(QStringLiteral("statusLine"));
  WaitFor([status] { return status->text().contains(QStringLiteral("240 of 299")); });
  auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("channelList"));
  list->selectRow(238);
  list->scrollToItem(list->item(233, 0), QAbstractItemView::PositionAtTop);
  QApplication::processEvents();
  const bool ok =
      uikit::SaveScreenshot(dialog.grab().toImage(), folder, "tidewell_channels_not_on_air.png");
  dialog.reject();
  return ok;
}

// A file cut short with a bad line: the message before anything is loaded.
bool RenderPartialLoad(const QDir& folder, const QString& config) {
  const std::string text = "IPTV multicast IP List\r\n@freq:10#\r\n@version:4#\r\n@index:1#\r\n" +
                           ChannelLine(101, "News", "239.1.1.1") +
                           ChannelLine(102, "Sports", "239.1.1.300") +
                           ChannelLine(103, "Movies", "239.1.1.3");
  if (!WriteText(config, text)) return false;
  bool ok = false;
  // The message is modal in the window's start: grabbed, then answered.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    answer.stop();
    QApplication::processEvents();
    ok = uikit::SaveScreenshot(box->grab().toImage(), folder, "tidewell_partial_load.png");
    box->done(QMessageBox::No);
  });
  answer.start(50);
  tidewell::ui::TidewellDialog dialog(SetupFor(config));
  dialog.reject();
  return ok;
}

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

  const QString channelList = QString::fromLatin1(tidewell::kChannelListFileName);
  const QString config = work.filePath(channelList);
  if (!QFile::copy(QStringLiteral(TIDEWELL_SAMPLE_DIR "/") + channelList, config)) {
    std::fprintf(stderr, "tidewell_screenshots: no sample channel list\n");
    return 1;
  }
  tidewell::ui::TidewellDialog dialog(SetupFor(config));
  dialog.show();

  auto* log = dialog.findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
  WaitFor([log] { return log->blockCount() > kLogLinesWanted; });
  // Show a clicked row, as an operator sees the window while editing.
  dialog.findChild<QTableWidget*>(QStringLiteral("channelList"))->selectRow(1);
  QApplication::processEvents();

  bool ok = uikit::SaveScreenshot(dialog.grab().toImage(), folder, "tidewell_channel_list.png");
  dialog.reject();
  ok = RenderChannelsNotOnAir(folder, work.filePath(QStringLiteral("many.txt"))) && ok;
  ok = RenderPartialLoad(folder, work.filePath(QStringLiteral("partial.txt"))) && ok;
  return ok ? 0 : 1;
}
