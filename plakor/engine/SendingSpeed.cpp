/*
 * Turns the bitrate stored in the ad configuration into the rate a run paces to, and into the text
 * the operator sees about it. JudgeStoredBitrate sorts the value into a BitrateUse with a rate.
 * BitrateNote words each case from that same judgement, and BitrateOutOfRangeLine adds the hint
 * where to choose a speed.
 */
#include "plakor/engine/SendingSpeed.h"

#include <algorithm>

#include "plakor/config/AdConfigKeys.h"
#include "plakor/engine/AdStream.h"
#include "plakor/engine/Pacer.h"

namespace plakor {

std::string DescribeSpeed(std::int64_t kbps) {
  return SpeedFigure(kbps) + " KB/s = " + SpeedFigure(DatagramsPerSecond(kbps)) + " datagrams/s";
}

BitrateJudgement JudgeStoredBitrate(std::optional<std::int32_t> stored) {
  // A missing key is judged as stored at the default rate, so BitrateNote says nothing about it.
  if (!stored) return {BitrateUse::kAsStored, kDefaultRate};
  if (*stored == 0) return {BitrateUse::kZero, 0};
  if (*stored < 0) return {BitrateUse::kNegative, kDefaultRate};
  // The stored value stays the rate, unlike a negative one, which is replaced by the default.
  if (*stored > kMaxSpeedKBps) return {BitrateUse::kAboveRange, *stored};
  return {BitrateUse::kAsStored, *stored};
}

std::string BitrateNote(std::optional<std::int32_t> stored) {
  const BitrateJudgement judged = JudgeStoredBitrate(stored);
  const std::string named = "bitrate=" + (stored ? std::to_string(*stored) : std::string()) + " in " +
                            std::string(kConfigFileName) + " ";
  switch (judged.use) {
    case BitrateUse::kAsStored:
      return {};
    case BitrateUse::kZero:
      return named + "sends nothing";
    case BitrateUse::kNegative:
      return named + "is no speed: " + SpeedFigure(judged.rate) + " KB/s is sent instead";
    case BitrateUse::kAboveRange:
      return named + "lies above " + SpeedFigure(kMaxSpeedKBps) +
             " KB/s: the stream goes out as fast as the machine can send it";
  }
  return {};
}

std::optional<std::string> BitrateOutOfRangeLine(std::int64_t bitrate) {
  if (SpeedInRange(bitrate)) return std::nullopt;
  // A 64-bit value beyond 32 bits is clamped to INT32_MIN or INT32_MAX so the cast keeps its sign
  // and its judgement.
  const auto stored = static_cast<std::int32_t>(std::clamp<std::int64_t>(bitrate, INT32_MIN, INT32_MAX));
  return BitrateNote(stored) + "; choose a speed under Setting, Ethernet";
}

}  // namespace plakor
