#include "plakor/engine/SendingSpeed.h"

#include <algorithm>

#include "plakor/engine/AdStream.h"
#include "plakor/engine/Pacer.h"
#include "common/text/DecimalText.h"

namespace plakor {
namespace {

// Speeds and rates here are never negative.
std::string Grouped(std::int64_t value) {
  return text::GroupedThousands(static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0)));
}

std::string RangeText() {
  return Grouped(kMinSpeedKBps) + " to " + Grouped(kMaxSpeedKBps) + " KB/s";
}

}  // namespace

SpeedReading ReadSpeedText(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {SpeedCheck::kNotAWholeNumber, 0};
  std::int64_t value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
    if (value > kMaxSpeedKBps) return {SpeedCheck::kOutOfRange, 0};
  }
  if (!SpeedInRange(value)) return {SpeedCheck::kOutOfRange, 0};
  return {SpeedCheck::kValid, static_cast<int>(value)};
}

bool SpeedInRange(std::int64_t kbps) { return kbps >= kMinSpeedKBps && kbps <= kMaxSpeedKBps; }

bool SpeedNeedsConfirmation(int kbps) { return kbps > kConfirmSpeedKBps; }

std::string DescribeSpeed(std::int64_t kbps) {
  return Grouped(kbps) + " KB/s = " + Grouped(DatagramsPerSecond(kbps)) + " datagrams/s";
}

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

BitrateJudgement JudgeStoredBitrate(std::optional<std::int32_t> stored) {
  if (!stored) return {BitrateUse::kAsStored, kDefaultRate};
  if (*stored == 0) return {BitrateUse::kZero, 0};
  if (*stored < 0) return {BitrateUse::kNegative, kDefaultRate};
  if (*stored > kMaxSpeedKBps) return {BitrateUse::kAboveRange, *stored};
  return {BitrateUse::kAsStored, *stored};
}

std::string BitrateNote(std::optional<std::int32_t> stored) {
  const BitrateJudgement judged = JudgeStoredBitrate(stored);
  const std::string named = "bitrate=" + (stored ? std::to_string(*stored) : std::string()) + " in adv_config.ini ";
  switch (judged.use) {
    case BitrateUse::kAsStored:
      return {};
    case BitrateUse::kZero:
      return named + "sends nothing";
    case BitrateUse::kNegative:
      return named + "is no speed: " + Grouped(judged.rate) + " KB/s is sent instead";
    case BitrateUse::kAboveRange:
      return named + "lies above " + Grouped(kMaxSpeedKBps) +
             " KB/s: the stream goes out as fast as the machine can send it";
  }
  return {};
}

std::optional<std::string> BitrateOutOfRangeLine(std::int64_t bitrate) {
  if (SpeedInRange(bitrate)) return std::nullopt;
  const auto stored = static_cast<std::int32_t>(std::clamp<std::int64_t>(bitrate, INT32_MIN, INT32_MAX));
  return BitrateNote(stored) + "; choose a speed under Setting, Ethernet";
}

}  // namespace plakor
