#pragma once

#include <cstdint>

namespace ts {

// The PIDs the boxes read: the ad stream's (plakor's default; adv_pid may
// move it) and the channel table's (fixed).
inline constexpr std::uint16_t kDefaultAdPid = 3;
inline constexpr std::uint16_t kChannelTablePid = 0x0010;

}  // namespace ts
