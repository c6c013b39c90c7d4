#pragma once

#include <cstdio>
#include <string>

#include "plakor/app/CommandLine.h"

namespace platform {
class SignalWaiter;
}

namespace plakor {

// The data folder the options name, or the executable's folder.
std::string DataFolderOf(const CommandLine& options);

// Runs the engine as a foreground service: status lines on standard output,
// the engine's warnings and the run's problems on `err` (standard error);
// SIGINT/SIGTERM stop and return 0; SIGHUP reloads with no gap on the air
// (CSendThread::ReloadOnAir).
// `signals` must have been made before any thread was started.
int RunHeadless(const CommandLine& options, platform::SignalWaiter& signals, std::FILE* err);
}  // namespace plakor
