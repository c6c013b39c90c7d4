#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace plakor {

// The time seam of the send loop: steady time and a sleep that a stop cuts
// short. Tests use a fake one, so pacing is checked in microseconds.
class PacingClock {
 public:
  using Nanos = std::chrono::nanoseconds;  // since an arbitrary steady epoch
  static constexpr Nanos kForever = Nanos::max();

  virtual ~PacingClock() = default;
  virtual Nanos Now() = 0;
  // Returns at `deadline` (kForever: never by itself), or at once when
  // interrupted; an interrupt lasts until Rearm().
  virtual void SleepUntil(Nanos deadline) = 0;
  // Called by the thread that stops the sender.
  virtual void Interrupt() = 0;
  // Called before a new run starts.
  virtual void Rearm() = 0;
};

// std::chrono::steady_clock (CLOCK_MONOTONIC). A sleep is one futex wait
// with an absolute deadline on the interrupt word, so it costs what a plain
// timed sleep costs, and Stop wakes the sender at once.
class SteadyPacingClock final : public PacingClock {
 public:
  Nanos Now() override;
  void SleepUntil(Nanos deadline) override;
  void Interrupt() override;
  void Rearm() override;

 private:
  std::atomic<std::uint32_t> interrupted_{0};  // the futex word: 1 once interrupted
};

}  // namespace plakor
