#pragma once

#include <string>

#include "common/platform/SignalWaiter.h"

namespace tidewell {

// Broadcasts the channel list file until SIGINT or SIGTERM; SIGHUP reloads
// the file as "Reload Config." does; with `follow`, so does a change of the
// file once it has stayed quiet for a second. Status lines on standard output:
// each load, and what changes on the air with a summary once a minute (every
// cycle's line when `verbose`); problems on standard error. Returns the
// exit code.
int RunHeadless(const std::string& configPath, const std::string& adapterText, bool verbose,
                platform::SignalWaiter& signals, bool follow = false);

}  // namespace tidewell
