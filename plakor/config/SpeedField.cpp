/*
 * Checks what was typed in the Speed field and words any refusal. ReadSpeedText sorts the text
 * into valid, not a whole number, or out of range. SpeedProblem turns that result into a message
 * whose range is printed from the same limits.
 */
#include "plakor/config/SpeedField.h"

#include <algorithm>

#include "common/text/DecimalText.h"

namespace plakor {
namespace {

std::string RangeText() {
  return SpeedFigure(kMinSpeedKBps) + " to " + SpeedFigure(kMaxSpeedKBps) + " KB/s";
}

}  // namespace

SpeedReading ReadSpeedText(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {SpeedCheck::kNotAWholeNumber, 0};
  std::int64_t value = 0;
  for (const char c : text) {
    // The loop stops once the value passes the maximum, so no run of digits can overflow. For
    // "999999" the value reaches 999999 at the sixth digit and is refused.
    value = value * 10 + (c - '0');
    if (value > kMaxSpeedKBps) return {SpeedCheck::kOutOfRange, 0};
  }
  // This catches "0" and "000", which parse to 0 and fall below the minimum.
  if (!SpeedInRange(value)) return {SpeedCheck::kOutOfRange, 0};
  return {SpeedCheck::kValid, static_cast<int>(value)};
}

bool SpeedInRange(std::int64_t kbps) { return kbps >= kMinSpeedKBps && kbps <= kMaxSpeedKBps; }

bool SpeedNeedsConfirmation(int kbps) { return kbps > kConfirmSpeedKBps; }

std::string SpeedProblem(const SpeedReading& reading) {
  switch (reading.check) {
    case SpeedCheck::kValid:
      return {};
    case SpeedCheck::kNotAWholeNumber:
      return "The speed must be a whole number of KB/s, " + RangeText() + ".";
    case SpeedCheck::kOutOfRange:
      break;
  }
  return "The speed must be from " + RangeText() + ".";
}

std::string SpeedFigure(std::int64_t value) {
  // A negative value is clamped to 0 before the unsigned cast.
  return text::GroupedThousands(static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0)));
}

}  // namespace plakor
