#include "engine/PacingClock.h"

namespace plakor {

PacingClock::Nanos SteadyPacingClock::Now() {
  return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyPacingClock::SleepUntil(Nanos deadline) {
  std::unique_lock lock(mutex_);
  if (deadline == kForever) {
    wake_.wait(lock, [this] { return interrupted_; });
    return;
  }
  const std::chrono::steady_clock::time_point due(deadline);
  wake_.wait_until(lock, due, [this] { return interrupted_; });
}

void SteadyPacingClock::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  wake_.notify_all();
}

void SteadyPacingClock::Rearm() {
  std::lock_guard lock(mutex_);
  interrupted_ = false;
}

}  // namespace plakor
