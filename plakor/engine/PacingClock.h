#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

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

// std::chrono::steady_clock with a condition variable, so Stop wakes the
// sender at once instead of after its current sleep.
class SteadyPacingClock final : public PacingClock {
 public:
  Nanos Now() override;
  void SleepUntil(Nanos deadline) override;
  void Interrupt() override;
  void Rearm() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool interrupted_ = false;
};

}  // namespace plakor
