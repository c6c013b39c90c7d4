#include "ui/shell/PlakorWindowApp.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <QApplication>

#include "engine/AdStream.h"
#include "files/DataFolderLock.h"
#include "platform/ExecutableDirectory.h"
#include "platform/SignalWaiter.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/catalogue/CatalogueUi.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CRegedit.h"
#include "ui/shell/PlakorWindow.h"
#include "uikit/SignalPoll.h"

namespace plakor::ui {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// An X display: a local one (":N", "unix:N") must have its socket; a remote
// one ("host:N") is left to Qt.
bool X11DisplayReachable(const std::string& display) {
  if (display.empty()) return false;
  std::string local = display;
  if (local.starts_with("unix:")) local.erase(0, 4);
  if (!local.starts_with(":")) return true;
  const std::string number = local.substr(1, local.find('.') - 1);
  return std::filesystem::exists("/tmp/.X11-unix/X" + number);
}

bool WaylandDisplayReachable(const std::string& display) {
  if (display.empty()) return false;
  if (display.starts_with("/")) return std::filesystem::exists(display);
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  return !runtime.empty() && std::filesystem::exists(runtime + "/" + display);
}

}  // namespace

bool HasDisplay() {
  // Checked before QApplication exists: Qt ends the program when it finds no display.
  return !Environment("QT_QPA_PLATFORM").empty() ||
         WaylandDisplayReachable(Environment("WAYLAND_DISPLAY")) ||
         X11DisplayReachable(Environment("DISPLAY"));
}

std::unique_ptr<CMainFrame> OpenPlakorWindow(const std::string& dataFolder, FrameSetup setup) {
  setup.installPanes = [](CMainFrame& frame) {
    const CatalogueWidgets ui = InstallCatalogueUi(QString::fromStdString(frame.DataFolder()),
                                                   frame.CatalogueDock(), frame.ChannelDock(), &frame);
    frame.SetEditorForm(ui.editor);
    frame.SetAdConfig(&ui.catalogue->Config());
  };
  return std::make_unique<CMainFrame>(dataFolder, std::move(setup));
}

int RunPlakorWindow(const std::string& dataFolder, platform::SignalWaiter& signalWaiter, int& argc,
                    char** argv, std::FILE* err) {
  if (!HasDisplay()) {
    std::fputs("plakor: no display for the window (DISPLAY and WAYLAND_DISPLAY name none that "
               "is reachable); run plakor --headless to send without a window\n",
               err);
    return 1;
  }
  // Before Qt: a refused second instance shows no window at all.
  const auto claim = files::ClaimDataFolderForEditing(
      platform::JoinPath(dataFolder, std::string(kConfigFileName)), "plakor", err);
  if (!claim) return 1;

  QApplication application(argc, argv);
  QApplication::setOrganizationName(kSettingsOrganisation);
  QApplication::setApplicationName(kSettingsApplication);
  FrameSetup setup;
  if (claim->EditsOnly()) setup.editingOnly = files::EditingOnlyText(claim->senderProcess);
  const std::unique_ptr<CMainFrame> frame = OpenPlakorWindow(dataFolder, std::move(setup));

  // SIGHUP reads the files again as Stop then Start do; a stopped window
  // stays stopped.
  const uikit::SignalPoll signalPoll(
      signalWaiter, frame.get(), [&frame] { frame->close(); },
      [&frame] {
        if (!frame->IsRunning()) return;
        frame->Stop();
        frame->Start();
      });
  frame->show();
  return QApplication::exec();
}

}  // namespace plakor::ui
