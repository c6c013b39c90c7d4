#pragma once

#include <string>

namespace platform {
class SignalWaiter;
}

namespace tidewell::ui {

// Runs the channel list window on the file at `configPath` until it is
// closed (Exit, Esc, the close box, SIGINT or SIGTERM; SIGHUP reloads the
// file). Without a display that answers (see uikit::CheckDisplay) says so
// in one line and returns 1.
int RunTidewellWindow(const std::string& configPath, platform::SignalWaiter& signalWaiter, int argc,
                      char** argv);

}  // namespace tidewell::ui
