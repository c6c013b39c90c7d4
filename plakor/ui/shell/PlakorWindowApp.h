#pragma once

#include <cstdio>
#include <string>

namespace platform {
class SignalWaiter;
}

namespace plakor::ui {

// Runs the window on `dataFolder` until it is closed; the exit code of the
// program. Without a display that answers (see uikit::CheckDisplay), or with the data folder in use by another
// instance, it says so in one line on `err` and returns 1. SIGINT and
// SIGTERM close the window; SIGHUP is its Reload command.
int RunPlakorWindow(const std::string& dataFolder, platform::SignalWaiter& signalWaiter, int& argc,
                    char** argv, std::FILE* err);

}  // namespace plakor::ui
