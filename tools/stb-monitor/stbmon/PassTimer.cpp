#include "stbmon/PassTimer.h"

#include <algorithm>

namespace stbmon {

void PassTimer::Observe(std::uint32_t key, std::int64_t nowMs, std::int64_t packetIndex) {
  if (!reference_) {
    reference_ = key;
    startMs_ = nowMs;
    startPacket_ = packetIndex;
    return;
  }
  if (key != *reference_) {
    sawOther_ = true;
    return;
  }
  if (!sawOther_) return;
  sawOther_ = false;
  ++passes_;
  lastPackets_ = packetIndex - startPacket_;
  if (nowMs >= 0 && startMs_ >= 0) {
    lastMs_ = nowMs - startMs_;
    minMs_ = minMs_ < 0 ? lastMs_ : std::min(minMs_, lastMs_);
    maxMs_ = std::max(maxMs_, lastMs_);
  }
  startMs_ = nowMs;
  startPacket_ = packetIndex;
}

}  // namespace stbmon
