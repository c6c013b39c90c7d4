#pragma once

#include <atomic>
#include <cstdint>

#include "engine/PacingClock.h"

namespace plakor {

constexpr std::int64_t kFullDatagramBytes =
    564;  // three TS packets; the rate counts every datagram as full
constexpr std::int64_t kRateUnitBytes = 1024;  // bitrate is in kilobytes per second
constexpr std::int64_t kMaxDatagramsPerSecond = 1'000'000'000;  // keeps the arithmetic in 64 bits

// (rate x 1024) / 564, truncated; 0 for a rate of 0 or below.
std::int64_t DatagramsPerSecond(std::int64_t rateKilobytes);

// Holds a pass to its rate with a one-second window: once k datagrams are
// counted in a window, the next leaves when the window is (k + 1) / (datagrams
// per millisecond) old; the count starts afresh every second. It sleeps to an
// absolute deadline instead of ticking, so sleep overshoot does not add up.
class Pacer {
 public:
  // No clock: no pacing (the raw TS dump).
  Pacer(PacingClock* clock, std::int64_t rateKilobytes, const std::atomic<bool>& stop);

  // Starts a pass: the window opens now and the first datagram leaves at once.
  void StartPass();
  // Counts the datagram just sent and waits until the next one is due, or
  // until the stop request is set.
  void AfterDatagram();

  std::int64_t PerSecond() const { return perSecond_; }

 private:
  static constexpr PacingClock::Nanos kWindow = std::chrono::seconds(1);
  // Datagrams that may leave without reading the clock once a check found
  // the window that far behind; small, so the window still rolls on time.
  static constexpr std::int64_t kMaxCredit = 16;

  PacingClock* clock_;
  std::int64_t perSecond_;
  const std::atomic<bool>& stop_;
  PacingClock::Nanos windowStart_{};
  std::int64_t sentInWindow_ = 0;
  std::int64_t credit_ = 0;
};

}  // namespace plakor
