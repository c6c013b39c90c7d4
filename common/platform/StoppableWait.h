#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

// Whether a wake request ends a wait (the send-period wait) or not (the
// gap after a packet, a pacing sleep).
enum class WakeCuts : bool { kNo, kYes };

// The time seam of every sending thread: steady time and a wait to an
// absolute deadline that a stop ends at once and a wake may cut short.
// Deadlines are absolute so a chain of waits never drifts. Tests give a
// fake that moves time only when the thread waits.
class StoppableWait {
 public:
  using Nanos = std::chrono::nanoseconds;  // since an arbitrary steady epoch
  static constexpr Nanos kForever = Nanos::max();

  virtual ~StoppableWait() = default;
  virtual Nanos Now() = 0;
  // Returns at `deadline` (kForever: never by itself), at once when stopped,
  // and with WakeCuts::kYes also on a wake, which it takes: one wake cuts
  // one wait, and a wake that came before the wait cuts it at once. True
  // when stopped.
  virtual bool WaitUntil(Nanos deadline, WakeCuts wakeCuts = WakeCuts::kNo) = 0;
  // Called by the thread that stops the worker; lasts until Rearm().
  virtual void Stop() = 0;
  // Asks the waiting thread to look again (a reload, a new period).
  virtual void Wake() = 0;
  // Before a new run: no stop, no wake pending.
  virtual void Rearm() = 0;
  virtual bool Stopped() const = 0;
};

// std::chrono::steady_clock (CLOCK_MONOTONIC). A wait is a futex wait with
// an absolute deadline on the state word, so it costs what a plain timed
// sleep costs and a stop or a wake reaches the waiter at once.
class SteadyStoppableWait final : public StoppableWait {
 public:
  Nanos Now() override;
  bool WaitUntil(Nanos deadline, WakeCuts wakeCuts = WakeCuts::kNo) override;
  void Stop() override;
  void Wake() override;
  void Rearm() override;
  bool Stopped() const override;

 private:
  static constexpr std::uint32_t kStopBit = 1;
  static constexpr std::uint32_t kWakeBit = 2;

  void Raise(std::uint32_t bit);

  std::atomic<std::uint32_t> state_{0};  // the futex word
};

}  // namespace platform
