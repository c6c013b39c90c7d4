/*
 * Runs the tidewell channel list window through uikit's generic launcher. RunTidewellWindow fills
 * a WindowProgram with the channel list path and a factory, then hands it to LaunchWindow. The
 * launcher calls the factory with an EditorClaim, and the TidewellWindow it gets back adapts
 * TidewellDialog to LaunchedWindow: Run shows the dialog modally, Stop terminates it and
 * FilesChanged makes it read the channel list again.
 */
#include "tidewell/ui/WindowRunner.h"

#include <memory>
#include <utility>

#include "common/platform/ExecutableDirectory.h"
#include "common/ui/uikit/WindowProgram.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ui/TidewellDialog.h"

namespace tidewell::ui {
namespace {

class TidewellWindow : public uikit::LaunchedWindow {
 public:
  explicit TidewellWindow(TidewellWindowSetup setup) : dialog_(std::move(setup)) {}
  int Run() override {
    dialog_.exec();
    // The program's status does not depend on how the dialog was closed.
    return 0;
  }
  void Stop() override { dialog_.Terminate(); }
  void FilesChanged() override { dialog_.ReadConfigAgain(); }

 private:
  TidewellDialog dialog_;
};

}  // namespace

int RunTidewellWindow(const std::string& dataFolder, platform::SignalWaiter& signalWaiter, int& argc,
                      char** argv, std::FILE* err) {
  const std::string configPath = platform::JoinPath(dataFolder, kChannelListFileName);
  uikit::WindowProgram program;
  program.name = "tidewell";
  program.dataFile = configPath;
  program.applicationName = kApplicationName;
  // configPath is captured by reference, so makeWindow may only be called before this function
  // returns.
  program.makeWindow = [&configPath](files::EditorClaim& claim) {
    TidewellWindowSetup setup;
    setup.configPath = configPath;
    // When the claim allows editing only, the dialog is given a text built from the sending
    // process.
    if (claim.EditsOnly()) setup.editingOnly = files::EditingOnlyText(claim.senderProcess);
    return std::make_unique<TidewellWindow>(std::move(setup));
  };
  return uikit::LaunchWindow(program, signalWaiter, argc, argv, err);
}

}  // namespace tidewell::ui
