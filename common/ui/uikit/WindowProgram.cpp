#include "common/ui/uikit/WindowProgram.h"

#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include "common/platform/SignalWaiter.h"
#include "common/ui/uikit/DisplayProbe.h"
#include "common/ui/uikit/SignalPoll.h"
#include "common/ui/uikit/StoredAdapter.h"

namespace uikit {
namespace {

// Claims the folder of `dataFile`, echoing what the claim says to `err`
// and keeping it in `said` for the message box.
std::optional<files::EditorClaim> ClaimFolder(const WindowProgram& program, std::FILE* err,
                                              std::string& said) {
  char* buffer = nullptr;
  std::size_t bytes = 0;
  std::FILE* capture = open_memstream(&buffer, &bytes);
  auto claim = files::ClaimDataFolderForEditing(program.dataFile, program.name,
                                                capture != nullptr ? capture : err);
  if (capture != nullptr) {
    std::fclose(capture);
    said.assign(buffer, bytes);
    std::free(buffer);
    std::fputs(said.c_str(), err);
  }
  return claim;
}

}  // namespace

int LaunchWindow(const WindowProgram& program, platform::SignalWaiter& signalWaiter, int& argc,
                 char** argv, std::FILE* err) {
  // Before Qt: Qt aborts on a display that refuses and hangs on one that never answers.
  const DisplayCheck display = CheckDisplay();
  if (display.state != DisplayState::kUsable) {
    std::fprintf(err, "%s\n", DescribeUnusableDisplay(program.name, display).c_str());
    return 1;
  }
  // Before the window, as the headless mode does.
  std::string claimText;
  std::optional<files::EditorClaim> claim = ClaimFolder(program, err, claimText);

  QApplication application(argc, argv);
  const QString applicationName = QString::fromStdString(program.applicationName);
  if (!claim) {
    QMessageBox box(QMessageBox::Critical, applicationName,
                    QString::fromLocal8Bit(claimText).trimmed(), QMessageBox::Ok);
    const SignalPoll signalPoll(
        signalWaiter, &box, [&box] { box.done(QMessageBox::Ok); }, [] {});
    box.exec();
    return 1;
  }
  QApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganisation));
  QApplication::setApplicationName(applicationName);

  // Polled from before the window is made: a SIGTERM while a message box of
  // the start is open ends the process too.
  std::unique_ptr<LaunchedWindow> window;
  bool stopped = false;
  const SignalPoll signalPoll(
      signalWaiter, &application,
      [&window, &stopped] {
        stopped = true;
        if (window != nullptr)
          window->Stop();
        else
          CloseOpenDialogs(nullptr);
      },
      [&window] {
        if (window != nullptr) window->FilesChanged();
      });
  window = program.makeWindow(*claim);
  if (stopped) return 0;
  return window->Run();
}

void CloseOpenDialogs(const QWidget* except) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QDialog*>(top);
    if (box != nullptr && box != except && box->isVisible()) box->done(QDialog::Rejected);
  }
}

}  // namespace uikit
