#pragma once

namespace files {

// The channel list file: tidewell keeps it, plakor's channel pane and the
// web console read it, each in its data folder.
inline constexpr const char* kChannelListFileName = "config.txt";

}  // namespace files
