#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plakor/config/SpeedField.h"

namespace plakor {

// What the engine makes of a speed: the datagrams it means and how a run
// takes the stored `bitrate` (the Speed field's own rules: SpeedField.h).

// What the operator is told about a speed: "100 KB/s = 181 datagrams/s".
std::string DescribeSpeed(std::int64_t kbps);
// How a run takes the `bitrate` stored in adv_config.ini.
enum class BitrateUse {
  kAsStored,    // within the range, or not stored at all (the default rate)
  kZero,        // 0 (also text that reads as no number): nothing is paced out
  kNegative,    // below 0: the default rate instead
  kAboveRange,  // above kMaxSpeedKBps: as fast as the machine can send
};

struct BitrateJudgement {
  BitrateUse use = BitrateUse::kAsStored;
  std::int32_t rate = 0;  // KB/s the run is paced to
};

// `stored`: the key's value, none when the key is missing or the file unreadable.
BitrateJudgement JudgeStoredBitrate(std::optional<std::int32_t> stored);
// What the operator is told of a stored bitrate the run does not honour as
// a speed: "bitrate=-1 in adv_config.ini is no speed: 100 KB/s is sent
// instead"; empty when it is honoured.
std::string BitrateNote(std::optional<std::int32_t> stored);
// The status line for a `bitrate` of the file outside the range; none when it is within.
std::optional<std::string> BitrateOutOfRangeLine(std::int64_t bitrate);

}  // namespace plakor
