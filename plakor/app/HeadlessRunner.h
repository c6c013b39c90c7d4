#pragma once

#include <cstdio>
#include <string>

#include "plakor/app/CommandLine.h"

namespace platform {
class SignalWaiter;
}

namespace plakor {

inline constexpr const char* kStartLine = "Start running advertise ...";
inline constexpr const char* kStopLine = "Stop running advertise ...";
inline constexpr const char* kReloadLine = "Reloading: the ads on the air stay until the new ones are built";

// The data folder the options name, or the executable's folder.
std::string DataFolderOf(const CommandLine& options);

// Runs the engine as a foreground service: status lines on standard output,
// the engine's warnings and the run's problems on `err` (standard error);
// SIGINT/SIGTERM stop and return 0; SIGHUP reloads with no gap on the air
// (CSendThread::Reload).
// `signals` must have been made before any thread was started.
int RunHeadless(const CommandLine& options, platform::SignalWaiter& signals, std::FILE* err);

// Builds the stream as a run does and writes one pass, in wire order and
// with the continuity counter from 0, as raw TS packets into the dump file
// ("-": standard output); no socket, no pacing. Nothing else goes to
// standard output: problems and the closing summary ("wrote N packets, M
// sections, K ads to FILE") go to `err`. 0 on success, 1 when nothing could
// be built or written.
int RunDumpTs(const CommandLine& options, std::FILE* err);

}  // namespace plakor
