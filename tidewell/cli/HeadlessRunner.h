#pragma once

#include <string>

#include "platform/SignalWaiter.h"

namespace tidewell {

// Broadcasts the channel list file until SIGINT or SIGTERM; SIGHUP reloads
// the file as "Reload Config." does. Returns the exit code.
int RunHeadless(const std::string& configPath, const std::string& adapterText,
                platform::SignalWaiter& signals);

}  // namespace tidewell
