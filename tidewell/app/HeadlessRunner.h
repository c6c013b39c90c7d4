#pragma once

#include <cstdio>
#include <string>

#include "common/platform/SignalWaiter.h"
#include "tidewell/app/CommandLine.h"

namespace tidewell {

// The channel list file in the data folder the options name (made for the
// user when it is the default one).
std::string ConfigPathOf(const CommandLine& options);

// Broadcasts the channel list file until SIGINT or SIGTERM; SIGHUP reloads
// the file as "Reload Config." does; with --follow, so does a change of the
// file once it has stayed quiet for a second. Status lines on standard output:
// each load, and what changes on the air with a summary once a minute (every
// cycle's line with --verbose); problems on `err` (standard error). Returns
// the exit code. `signals` must have been made before any thread was started.
int RunHeadless(const CommandLine& options, platform::SignalWaiter& signals, std::FILE* err);

}  // namespace tidewell
