#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plakor {

// The range of sending speeds, in kilobytes per second, the operator can
// choose: 100,000 KB/s is about 800 Mbit/s, more than a 1 Gbit/s port
// carries once packet overhead is paid.
inline constexpr int kMinSpeedKBps = 1;
inline constexpr int kMaxSpeedKBps = 100'000;
// Above this a speed is asked about before it is stored: it fills a good
// share of a 100 Mbit/s link.
inline constexpr int kConfirmSpeedKBps = 10'000;

enum class SpeedCheck {
  kValid,
  kNotAWholeNumber,  // empty, signs, spaces, fractions, letters
  kOutOfRange,
};

struct SpeedReading {
  SpeedCheck check = SpeedCheck::kNotAWholeNumber;
  int kbps = 0;  // set when kValid
};

// What the operator typed in the Speed field: decimal digits only, 1 to kMaxSpeedKBps.
SpeedReading ReadSpeedText(std::string_view text);
bool SpeedInRange(std::int64_t kbps);
bool SpeedNeedsConfirmation(int kbps);

// What the operator is told about a speed: "100 KB/s = 181 datagrams/s".
std::string DescribeSpeed(std::int64_t kbps);
// Why a typed speed is refused; empty for a valid one.
std::string SpeedProblem(const SpeedReading& reading);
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
