#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tidewell {

// The time seam of the broadcast loop: steady time and a wait that a stop
// or a wake cuts short. Tests give a fake one, so the gaps between packets
// are checked without sleeping.
class BroadcastTimer {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~BroadcastTimer() = default;
  virtual TimePoint Now() = 0;
  // Waits on `condition` (with `lock` held on entry and on return) until
  // `deadline` or until `done` holds; `done` is checked first.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                         TimePoint deadline, const std::function<bool()>& done) = 0;
};

class SteadyBroadcastTimer final : public BroadcastTimer {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                 TimePoint deadline, const std::function<bool()>& done) override {
    condition.wait_until(lock, deadline, done);
  }
};

}  // namespace tidewell
