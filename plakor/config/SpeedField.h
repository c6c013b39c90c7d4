#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plakor {

// The Speed field of the network settings: what may be typed and stored
// as `bitrate`.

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
// Why a typed speed is refused; empty for a valid one.
std::string SpeedProblem(const SpeedReading& reading);
// A speed or rate as the operator reads it: "100,000" (never below 0).
std::string SpeedFigure(std::int64_t value);

}  // namespace plakor
