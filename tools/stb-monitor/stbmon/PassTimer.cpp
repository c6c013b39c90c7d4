/*
 * Counts and times full passes of a cyclic section stream. The first key observed becomes the
 * reference. A pass ends each time the reference returns after some other key, and that return
 * starts the next pass.
 */
#include "tools/stb-monitor/stbmon/PassTimer.h"

#include <algorithm>

namespace stbmon {

void PassTimer::Observe(std::uint32_t key, std::int64_t nowMs, std::int64_t packetIndex,
                        std::int64_t tick) {
  if (!reference_) {
    reference_ = key;
    startTick_ = tick;
    startMs_ = nowMs;
    startPacket_ = packetIndex;
    return;
  }
  if (key != *reference_) {
    sawOther_ = true;
    return;
  }
  // A repeat of the reference with nothing else in between, as in A A, does not count as a pass.
  if (!sawOther_) return;
  sawOther_ = false;
  ++passes_;
  lastPackets_ = packetIndex - startPacket_;
  // Milliseconds and ticks are each measured only when both ends of the pass carry them.
  if (nowMs >= 0 && startMs_ >= 0) {
    lastMs_ = nowMs - startMs_;
    minMs_ = minMs_ < 0 ? lastMs_ : std::min(minMs_, lastMs_);
    maxMs_ = std::max(maxMs_, lastMs_);
  }
  if (tick >= 0 && startTick_ >= 0) {
    lastTicks_ = tick - startTick_;
    minTicks_ = minTicks_ < 0 ? lastTicks_ : std::min(minTicks_, lastTicks_);
    maxTicks_ = std::max(maxTicks_, lastTicks_);
  }
  startMs_ = nowMs;
  startPacket_ = packetIndex;
  startTick_ = tick;
}

}  // namespace stbmon
