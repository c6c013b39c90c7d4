#include "tidewell/ui/WindowRunner.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "files/DataFolderLock.h"
#include "platform/SignalWaiter.h"
#include "tidewell/ui/TidewellDialog.h"
#include "uikit/SignalPoll.h"

namespace tidewell::ui {
namespace {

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
  const auto claim = files::ClaimDataFolderForEditing(configPath, "tidewell", stderr);
  if (!claim) return 1;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QLatin1String(kApplicationName));
  QApplication::setOrganizationName(QStringLiteral("Kestrion"));

  TidewellWindowSetup setup;
  setup.configPath = configPath;
  if (claim->EditsOnly()) setup.editingOnly = files::EditingOnlyText(claim->senderProcess);
  TidewellDialog dialog(std::move(setup));

  const uikit::SignalPoll signalPoll(
      signalWaiter, &dialog, [&dialog] { dialog.reject(); }, [&dialog] { dialog.ReloadConfig(); });
  dialog.exec();
  return 0;
}

}  // namespace tidewell::ui
