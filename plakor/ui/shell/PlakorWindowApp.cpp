/*
 * Builds the Plakor main window and runs it under the shared window launcher. OpenPlakorWindow
 * fills the frame's pane hook with the catalogue, channel and editor widgets. RunPlakorWindow
 * describes the program to uikit::LaunchWindow, whose makeWindow callback gets the folder claim
 * and sets up an editing-only frame when the claim only allows editing. The frame is then wrapped
 * in a LaunchedWindow that runs the Qt event loop.
 */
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
#include "common/ui/uikit/WindowProgram.h"

namespace plakor::ui {

std::unique_ptr<CMainFrame> OpenPlakorWindow(const std::string& dataFolder, FrameSetup setup) {
  // Any installPanes the caller set is overwritten; the hook gets the built frame, so the widgets
  // can use its data folder and docks.
  setup.installPanes = [](CMainFrame& frame) {
    const CatalogueWidgets ui = InstallCatalogueWidgets(QString::fromStdString(frame.DataFolder()),
                                                        frame.CatalogueDock(), frame.ChannelDock(), &frame);
    frame.SetEditorForm(ui.editor);
    frame.SetAdConfig(&ui.catalogue->Config());
  };
  return std::make_unique<CMainFrame>(dataFolder, std::move(setup));
}

namespace {

class PlakorMainWindow : public uikit::LaunchedWindow {
 public:
  explicit PlakorMainWindow(std::unique_ptr<CMainFrame> frame) : frame_(std::move(frame)) {}
  // Blocks in the Qt event loop until the application quits; its return value is the exit code.
  int Run() override {
    frame_->show();
    return QApplication::exec();
  }
  void Stop() override { frame_->close(); }
  // The stored changes go on the air with no gap; a stopped window stays stopped.
  void FilesChanged() override { frame_->PutChangesOnAir(); }

 private:
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace

int RunPlakorWindow(const std::string& dataFolder, platform::SignalWaiter& signalWaiter, int& argc,
                    char** argv, std::FILE* err) {
  uikit::WindowProgram program;
  program.name = "plakor";
  program.dataFile = platform::JoinPath(dataFolder, std::string(kConfigFileName));
  program.applicationName = kSettingsApplication;
  // dataFolder and claim are captured by reference, so this callback and takeSending are valid
  // only while the caller's string and the claim live.
  program.makeWindow = [&dataFolder](files::EditorClaim& claim) {
    FrameSetup setup;
    if (claim.EditsOnly()) {
      setup.editingOnly = files::EditingOnlyText(claim.senderProcess);
      // Once that sender has ended, Start takes its role: never sent unguarded.
      setup.takeSending = [&claim, &dataFolder](std::string& heldBy) {
        // Tries to take the folder's sender role; if another process still holds it, heldBy names
        // that process and false keeps sending refused.
        files::DataFolderLock sender(dataFolder, "plakor", files::DataFolderLock::Role::kSender);
        if (sender.GetState() != files::DataFolderLock::State::kHeld) {
          heldBy = files::EditingOnlyText(sender.HolderProcess());
          return false;
        }
        // Moving the held lock into the claim keeps the role for as long as the claim lives.
        claim.sender.emplace(std::move(sender));
        return true;
      };
    }
    return std::make_unique<PlakorMainWindow>(OpenPlakorWindow(dataFolder, std::move(setup)));
  };
  return uikit::LaunchWindow(program, signalWaiter, argc, argv, err);
}

}  // namespace plakor::ui
