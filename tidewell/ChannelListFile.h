#pragma once

#include <cstddef>
#include <string>

#include "tidewell/ChannelListRead.h"
#include "tidewell/MessageSink.h"

namespace tidewell {

constexpr const char* kChannelListFileName = "config.txt";

enum class SaveResult {
  kSaved,
  kCreateFailed,  // no temporary file could be made in the folder
  kWriteFailed,   // writing or syncing the temporary file failed
  kRenameFailed,  // the old file could not be replaced
};

// Writes the channel list file: to a temporary file in the same folder,
// synced, then renamed over the old one, so a failure leaves the old file
// as it was.
SaveResult SaveChannelList(const std::string& path, const ChannelList& list);

// Reads the channel list file (opened read-only) into `out`, reporting
// problems to `messages`; returns the number of entries read. A file that
// cannot be opened gives 0 and no message.
std::size_t LoadChannelList(const std::string& path, ChannelListRead& out, MessageSink& messages);

}  // namespace tidewell
