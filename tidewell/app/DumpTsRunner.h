#pragma once

#include <string>

namespace tidewell {

// Builds the sections once from the channel list file and writes each
// section once, in section order, as TS packets to `outputPath` ("-":
// standard output), by the same send path as the network, without pauses.
// Problems and the closing summary ("wrote N packets, M sections, K
// channels to FILE") go to standard error. Returns the exit code.
int RunDumpTs(const std::string& configPath, const std::string& outputPath);

}  // namespace tidewell
