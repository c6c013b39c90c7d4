#include "tidewell/ui/WindowRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTimer>

#include "files/DataFolderLock.h"
#include "platform/SignalWaiter.h"
#include "tidewell/ui/TidewellDialog.h"

namespace tidewell::ui {
namespace {

constexpr int kSignalPollMs = 200;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool HasDisplay() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

int RunTidewellWindow(const std::string& configPath, platform::SignalWaiter& signalWaiter, int argc,
                      char** argv) {
  if (!HasDisplay()) {
    std::fputs(
        "tidewell: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset); "
        "use --headless to broadcast without a window\n",
        stderr);
    return 1;
  }
  // Before Qt, as the headless mode does: a refused second instance shows no window.
  const auto lock = files::ClaimDataFolder(configPath, "tidewell", stderr);
  if (!lock) return 1;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QLatin1String(kApplicationName));
  QApplication::setOrganizationName(QStringLiteral("Kestrion"));

  TidewellWindowSetup setup;
  setup.configPath = configPath;
  TidewellDialog dialog(std::move(setup));

  // The signals are blocked for every thread; they are taken here, on the
  // window thread, so a terminal's Ctrl-C closes the window as Exit does.
  QTimer signalPoll;
  QObject::connect(&signalPoll, &QTimer::timeout, &dialog, [&signalWaiter, &dialog] {
    switch (signalWaiter.Wait(std::chrono::milliseconds(0))) {
      case platform::SignalRequest::kStop:
        dialog.reject();
        break;
      case platform::SignalRequest::kReload:
        dialog.ReloadConfig();
        break;
      case platform::SignalRequest::kNone:
        break;
    }
  });
  signalPoll.start(kSignalPollMs);
  dialog.exec();
  return 0;
}

}  // namespace tidewell::ui
