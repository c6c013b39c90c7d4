#pragma once

// WindowProgram: the start every window program shares, from the display
// probe to the window's end. The program supplies the window; the launcher
// checks the display before Qt takes it, claims the data folder (a refusal
// said on the error stream and in a message box, for an operator who
// started the window from a menu and sees no terminal) and hands the
// process's signals to the window.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/files/DataFolderLock.h"

class QWidget;

namespace platform {
class SignalWaiter;
}

namespace uikit {

// A program's window as the launcher runs it.
class LaunchedWindow {
 public:
  virtual ~LaunchedWindow() = default;
  // Shows the window and returns the program's exit code once it is closed.
  virtual int Run() = 0;
  // SIGINT and SIGTERM: the window closes as its Exit does.
  virtual void Stop() = 0;
  // SIGHUP: the files changed; the window takes them as its own command does.
  virtual void FilesChanged() = 0;
};

struct WindowProgram {
  std::string name;             // "plakor": the lines' prefix and the folder locks' name
  std::string dataFile;         // the file whose folder the window claims
  std::string applicationName;  // the stored settings' and the message boxes' name
  // Makes the window once the folder is claimed; the claim outlives it.
  std::function<std::unique_ptr<LaunchedWindow>(files::EditorClaim&)> makeWindow;
};

// Runs `program`'s window until it is closed; the exit code of the program.
// Without a display that answers (see CheckDisplay), or with the folder in
// use by another window, says so in one line on `err` and returns 1.
int LaunchWindow(const WindowProgram& program, platform::SignalWaiter& signalWaiter, int& argc,
                 char** argv, std::FILE* err);

// Closes every open dialog but `except`: a box left open would keep the
// process (and the folder lock) alive after its window went.
void CloseOpenDialogs(const QWidget* except);

}  // namespace uikit
