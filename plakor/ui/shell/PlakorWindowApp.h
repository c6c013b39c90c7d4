#pragma once

#include <cstdio>
#include <string>

namespace plakor::ui {

// Whether Qt has somewhere to show a window: a reachable X11 or Wayland
// display, or a platform chosen explicitly (QT_QPA_PLATFORM, e.g. offscreen).
bool HasDisplay();

// Runs the window on `dataFolder` until it is closed; the exit code of the
// program. Without a display it says so in one line on `err` and returns 1.
int RunPlakorWindow(const std::string& dataFolder, int& argc, char** argv, std::FILE* err);

}  // namespace plakor::ui
