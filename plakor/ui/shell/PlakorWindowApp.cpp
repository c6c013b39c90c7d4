#include "ui/shell/PlakorWindowApp.h"

#include <cstdlib>

#include <QApplication>

#include "ui/shell/CMainFrame.h"
#include "ui/shell/CRegedit.h"

namespace plakor::ui {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool HasDisplay() {
  return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY") ||
         EnvironmentSet("QT_QPA_PLATFORM");
}

int RunPlakorWindow(const std::string& dataFolder, int& argc, char** argv, std::FILE* err) {
  if (!HasDisplay()) {
    std::fputs("plakor: no display for the window (DISPLAY and WAYLAND_DISPLAY are unset); "
               "run plakor --headless to send without a window\n",
               err);
    return 1;
  }
  QApplication application(argc, argv);
  QApplication::setOrganizationName(kSettingsOrganisation);
  QApplication::setApplicationName(kSettingsApplication);
  CMainFrame frame(dataFolder);
  frame.show();
  return QApplication::exec();
}

}  // namespace plakor::ui
