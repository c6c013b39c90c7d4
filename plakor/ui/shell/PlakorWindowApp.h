#pragma once

#include <cstdio>
#include <string>

namespace platform {
class SignalWaiter;
}

namespace plakor::ui {

// Runs the window on `dataFolder` until it is closed; the exit code of the
// program (see uikit::LaunchWindow for a display that does not answer and a
// folder another window edits). SIGINT and SIGTERM close the window; SIGHUP
// is its "Reload" command (CMainFrame::PutChangesOnAir).
int RunPlakorWindow(const std::string& dataFolder, platform::SignalWaiter& signalWaiter, int& argc,
                    char** argv, std::FILE* err);

}  // namespace plakor::ui
