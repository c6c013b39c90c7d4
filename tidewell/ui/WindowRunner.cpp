#include "tidewell/ui/WindowRunner.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QMessageBox>

#include "common/files/DataFolderLock.h"
#include "common/platform/SignalWaiter.h"
#include "common/platform/WindowLauncher.h"
#include "tidewell/ui/TidewellDialog.h"
#include "common/ui/uikit/SignalPoll.h"
#include "common/ui/uikit/StoredAdapter.h"

namespace tidewell::ui {

bool HasDisplay() { return platform::DisplayAnswers(); }

int RunTidewellWindow(const std::string& configPath, platform::SignalWaiter& signalWaiter, int argc,
                      char** argv) {
  if (!HasDisplay()) {
    std::fputs(
        "tidewell: no display for the window (DISPLAY and WAYLAND_DISPLAY name none that "
        "answers); run tidewell --headless to broadcast without a window\n",
        stderr);
    return 1;
  }
  // Before the window, as the headless mode does. What the claim says goes to
  // stderr and, when the folder is refused, into a message box: an operator
  // who started the window from a menu sees no terminal.
  char* said = nullptr;
  std::size_t saidBytes = 0;
  std::FILE* capture = open_memstream(&said, &saidBytes);
  const auto claim =
      files::ClaimDataFolderForEditing(configPath, "tidewell", capture ? capture : stderr);
  std::string claimText;
  if (capture != nullptr) {
    std::fclose(capture);
    claimText.assign(said, saidBytes);
    std::free(said);
    std::fputs(claimText.c_str(), stderr);
  }

  QApplication app(argc, argv);
  if (!claim) {
    QMessageBox box(QMessageBox::Critical, QLatin1String(kApplicationName),
                    QString::fromLocal8Bit(claimText).trimmed(), QMessageBox::Ok);
    const uikit::SignalPoll signalPoll(
        signalWaiter, &box, [&box] { box.done(QMessageBox::Ok); }, [] {});
    box.exec();
    return 1;
  }
  QApplication::setApplicationName(QLatin1String(kApplicationName));
  QApplication::setOrganizationName(QString::fromLatin1(uikit::kSettingsOrganisation));

  TidewellWindowSetup setup;
  setup.configPath = configPath;
  if (claim->EditsOnly()) setup.editingOnly = files::EditingOnlyText(claim->senderProcess);
  // Polled from before the window is made: a SIGTERM while a message box of
  // the start is open ends the process too.
  TidewellDialog* window = nullptr;
  bool stopped = false;
  const uikit::SignalPoll signalPoll(
      signalWaiter, &app,
      [&window, &stopped] {
        stopped = true;
        if (window != nullptr)
          window->Terminate();
        else
          TidewellDialog::CloseOpenDialogs(nullptr);
      },
      [&window] {
        if (window != nullptr) window->ReloadConfig();
      });
  TidewellDialog dialog(std::move(setup));
  window = &dialog;
  if (!stopped) dialog.exec();
  return 0;
}

}  // namespace tidewell::ui
