#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Starts a program's window, which lives in an executable of its own
// ("plakor-window" for "plakor") so that the headless modes load no GUI
// library at all.

// Where the window executable of `program` is: beside the running
// executable first (a build tree, an unpacked copy), else in the install's
// libexec folder. Empty when neither holds it.
std::string FindWindowExecutable(std::string_view program);

// Replaces this process by the window of `program`, handing it `dataFolder`
// (resolved here, so the window keeps the data-folder rules of the program
// the operator ran) and the arguments after argv[0]. The signal mask goes
// along, so a signal that comes meanwhile waits for the window. Returns only
// when the window cannot be started, with the exit code, having said why in
// one line on `err`.
int ExecWindow(std::string_view program, const std::string& dataFolder, int argc, char** argv,
               std::FILE* err);

// Whether a window could open: a Wayland or X display named by the
// environment answers on its socket (a local X server's in
// `x11SocketFolder`), or QT_QPA_PLATFORM names another platform. Asked
// before the window's toolkit starts, which aborts the program without one.
bool DisplayAnswers(const std::string& x11SocketFolder = "/tmp/.X11-unix");

}  // namespace platform
