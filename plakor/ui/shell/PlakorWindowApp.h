#pragma once

#include <cstdio>
#include <string>

namespace platform {
class SignalWaiter;
}

namespace plakor::ui {

// Whether Qt has somewhere to show a window: an X11 or Wayland display whose
// server answers (a socket left by a server that died refuses), or a
// platform chosen explicitly (QT_QPA_PLATFORM, e.g. offscreen).
// `x11SocketFolder`: where local X servers keep their sockets.
bool HasDisplay(const std::string& x11SocketFolder = "/tmp/.X11-unix");

// Runs the window on `dataFolder` until it is closed; the exit code of the
// program. Without a display, or with the data folder in use by another
// instance, it says so in one line on `err` and returns 1. SIGINT and
// SIGTERM close the window; SIGHUP stops and starts the run (a reload).
int RunPlakorWindow(const std::string& dataFolder, platform::SignalWaiter& signalWaiter, int& argc,
                    char** argv, std::FILE* err);

}  // namespace plakor::ui
