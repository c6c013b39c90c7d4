#pragma once

#include <string>

namespace tidewell {

// Builds the sections once from the channel list file and writes each
// section once, in section order, as TS packets to `outputPath` (the same
// send path as the network, without pauses). Returns the exit code.
int RunDumpTs(const std::string& configPath, const std::string& outputPath);

}  // namespace tidewell
