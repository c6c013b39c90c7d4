#pragma once

#include <cstdio>
#include <string>

namespace platform {
class SignalWaiter;
}

namespace tidewell::ui {

// Runs the channel list window on the channel list in `dataFolder` until it is
// closed (Exit, Esc, the close box, SIGINT or SIGTERM; SIGHUP reloads the
// file); the exit code of the program (see uikit::LaunchWindow for a display
// that does not answer and a folder another window edits).
int RunTidewellWindow(const std::string& dataFolder, platform::SignalWaiter& signalWaiter, int& argc,
                      char** argv, std::FILE* err);

}  // namespace tidewell::ui
