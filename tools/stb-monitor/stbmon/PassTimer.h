#pragma once

#include <cstdint>
#include <optional>

namespace stbmon {

// Times one full pass of a cyclic stream: the span between two returns of
// the same section, counting a return only after some other section was seen
// in between (the sender's back-to-back repetitions are not a pass).
class PassTimer {
 public:
  // `key` names a section (table_id and section_number); `nowMs` is -1 when
  // the input has no times (a file), then only packet counts are kept.
  // `tick` is the timing clock of the monitor (receive time stamps, or the
  // place in a file), for pass times in ticks.
  void Observe(std::uint32_t key, std::int64_t nowMs, std::int64_t packetIndex, std::int64_t tick = -1);

  std::uint64_t Passes() const { return passes_; }
  std::optional<std::uint32_t> ReferenceKey() const { return reference_; }
  std::int64_t LastMs() const { return lastMs_; }
  std::int64_t MinMs() const { return minMs_; }
  std::int64_t MaxMs() const { return maxMs_; }
  std::int64_t LastPackets() const { return lastPackets_; }
  std::int64_t LastTicks() const { return lastTicks_; }
  std::int64_t MinTicks() const { return minTicks_; }
  std::int64_t MaxTicks() const { return maxTicks_; }

 private:
  std::optional<std::uint32_t> reference_;
  bool sawOther_ = false;
  std::int64_t startMs_ = -1;
  std::int64_t startPacket_ = -1;
  std::uint64_t passes_ = 0;
  std::int64_t lastMs_ = -1;
  std::int64_t minMs_ = -1;
  std::int64_t maxMs_ = -1;
  std::int64_t lastPackets_ = -1;
  std::int64_t startTick_ = -1;
  std::int64_t lastTicks_ = -1;
  std::int64_t minTicks_ = -1;
  std::int64_t maxTicks_ = -1;
};

}  // namespace stbmon
