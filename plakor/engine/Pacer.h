#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "common/platform/StoppableWait.h"

namespace plakor {

constexpr std::int64_t kFullDatagramBytes =
    564;  // three TS packets; the rate counts every datagram as full
constexpr std::int64_t kRateUnitBytes = 1024;  // bitrate is in kilobytes per second
constexpr std::int64_t kMaxDatagramsPerSecond = 1'000'000'000;  // keeps the arithmetic in 64 bits

// (rate x 1024) / 564, truncated; 0 for a rate of 0 or below.
std::int64_t DatagramsPerSecond(std::int64_t rateKilobytes);

// Holds a run to its rate with a one-second window that restarts at every
// pass: a window lets its first datagram leave at once and the k-th after
// it when the window is k / (datagrams per millisecond) old, so it carries
// at most the rate's datagrams a second, evenly spaced, and the next window
// opens one interval after its last (no silence of two intervals at a
// window's start); the count starts afresh every second, and a sender that
// fell behind catches up inside its window.
//
// It sleeps to absolute deadlines, and a sender that is a little late (a
// sleep's overshoot, a busy machine) counts as on time: the new window of
// the next pass, or of the next second, starts where the rule would have
// started it rather than at the late reading of the clock, so the delay is
// not lost at every pass. Keep one Pacer for a run.
class Pacer {
 public:
  using Nanos = platform::StoppableWait::Nanos;

  // No clock: no pacing (the raw TS dump).
  Pacer(platform::StoppableWait* clock, std::int64_t rateKilobytes, const std::atomic<bool>& stop);

  // Starts a pass; its first datagram leaves at once. The window opens now,
  // or at the previous pass's due time when the sender is only a little
  // past it.
  void StartPass();
  // Counts the datagram just sent and tells, without waiting, whether the
  // next one may leave now, so a sender gathers the datagrams due at once
  // into one system call; if not, WaitUntilDue waits until it is due or
  // until the stop request is set.
  bool CountAndCheckDue();
  void WaitUntilDue();

  std::int64_t PerSecond() const { return perSecond_; }

  // How late the sender may be and still count as on time: a tenth of the
  // window, well above a busy machine's scheduling delays (a shared machine
  // easily holds a thread back 10 ms and more). Inside a window the rule
  // lets a late sender catch up anyway; this lets it do so across a pass or
  // second boundary too. Later than that the machine really stalled, and
  // the window starts from the clock as it is.
  static constexpr Nanos kOnTimeSlack = std::chrono::milliseconds(100);

 private:
  static constexpr Nanos kWindow = std::chrono::seconds(1);
  // Datagrams that may leave without reading the clock once a check found
  // the window that far behind; small, so the window still rolls on time.
  static constexpr std::int64_t kMaxCredit = 16;

  // How far into the current window the rule lets its next datagram leave;
  // may reach past the window.
  std::int64_t DueOffsetOfNext() const;
  // The time `dueOffset` stands for, held inside the window.
  Nanos DueAt(std::int64_t dueOffset) const;
  // The clock reading, taken as `deadline` when it is only a little past it.
  Nanos OnTime(Nanos now, Nanos deadline) const;
  // Rolls the window as `now` asks; empty when the next datagram may leave
  // (credit and readyAt_ then set), else when it is due.
  std::optional<Nanos> Evaluate(Nanos now);

  platform::StoppableWait* clock_;
  std::int64_t perSecond_;
  const std::atomic<bool>& stop_;
  Nanos windowStart_{};
  std::int64_t sentInWindow_ = 0;
  std::int64_t credit_ = 0;
  // When the last wait was over, on time; where the next pass starts.
  std::optional<Nanos> readyAt_;
  // The last datagram left on credit: the next pass starts where the
  // datagram after it would be due, worked out only if a pass comes.
  bool readyAtNextDue_ = false;
  Nanos deadline_{};  // what WaitUntilDue waits for
};

}  // namespace plakor
