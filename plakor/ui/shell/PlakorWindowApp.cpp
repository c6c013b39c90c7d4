#include "plakor/ui/shell/PlakorWindowApp.h"

#include <cstdio>

#include <QApplication>

#include "plakor/engine/AdStream.h"
#include "common/files/DataFolderLock.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/SignalWaiter.h"
#include "plakor/ui/catalogue/CClassView.h"
#include "plakor/ui/catalogue/CatalogueWidgets.h"
#include "plakor/ui/editor/CPlakorView.h"
#include "plakor/ui/shell/CMainFrame.h"
#include "plakor/ui/shell/CRegedit.h"
#include "plakor/ui/shell/PlakorWindow.h"
#include "common/ui/uikit/DisplayProbe.h"
#include "common/ui/uikit/SignalPoll.h"

namespace plakor::ui {

std::unique_ptr<CMainFrame> OpenPlakorWindow(const std::string& dataFolder, FrameSetup setup) {
  setup.installPanes = [](CMainFrame& frame) {
    const CatalogueWidgets ui = InstallCatalogueWidgets(QString::fromStdString(frame.DataFolder()),
                                                        frame.CatalogueDock(), frame.ChannelDock(), &frame);
    frame.SetEditorForm(ui.editor);
    frame.SetAdConfig(&ui.catalogue->Config());
  };
  return std::make_unique<CMainFrame>(dataFolder, std::move(setup));
}

int RunPlakorWindow(const std::string& dataFolder, platform::SignalWaiter& signalWaiter, int& argc,
                    char** argv, std::FILE* err) {
  // Before Qt: Qt aborts on a display that refuses and hangs on one that never answers.
  const uikit::DisplayCheck display = uikit::CheckDisplay();
  if (display.state != uikit::DisplayState::kUsable) {
    std::fprintf(err, "%s\n", uikit::DescribeUnusableDisplay("plakor", display).c_str());
    return 1;
  }
  // Before Qt: a refused second instance shows no window at all.
  auto claim = files::ClaimDataFolderForEditing(
      platform::JoinPath(dataFolder, std::string(kConfigFileName)), "plakor", err);
  if (!claim) return 1;

  QApplication application(argc, argv);
  QApplication::setOrganizationName(kSettingsOrganisation);
  QApplication::setApplicationName(kSettingsApplication);
  FrameSetup setup;
  if (claim->EditsOnly()) {
    setup.editingOnly = files::EditingOnlyText(claim->senderProcess);
    // Once that sender has ended, Start takes its role: never sent unguarded.
    setup.takeSending = [&claim, &dataFolder](std::string& heldBy) {
      files::DataFolderLock sender(dataFolder, "plakor", files::DataFolderLock::Role::kSender);
      if (sender.GetState() != files::DataFolderLock::State::kHeld) {
        heldBy = files::EditingOnlyText(sender.HolderProcess());
        return false;
      }
      claim->sender.emplace(std::move(sender));
      return true;
    };
  }
  const std::unique_ptr<CMainFrame> frame = OpenPlakorWindow(dataFolder, std::move(setup));

  // SIGHUP is the Reload command: the stored changes go on the air with no
  // gap; a stopped window stays stopped.
  const uikit::SignalPoll signalPoll(
      signalWaiter, frame.get(), [&frame] { frame->close(); }, [&frame] { frame->Reload(); });
  frame->show();
  return QApplication::exec();
}

}  // namespace plakor::ui
