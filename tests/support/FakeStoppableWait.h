#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "common/platform/StoppableWait.h"

namespace testsupport {

// Time stands still until the thread under test waits; a wait jumps to its
// deadline unless a stop (or, where it cuts, a wake) ends it first. A wait
// for kForever blocks until Stop (or a wake that cuts it). Thread-safe.
class FakeStoppableWait final : public platform::StoppableWait {
 public:
  Nanos Now() override;
  bool WaitUntil(Nanos deadline, platform::WakeCuts wakeCuts = platform::WakeCuts::kNo) override;
  void Stop() override;
  void Wake() override;
  void Rearm() override;
  bool Stopped() const override;

  // Moves time on, as a send that takes long does.
  void Advance(Nanos by);
  // Milliseconds since the start.
  double Ms() const;
  // Waits at most `bound` until a thread blocks in a wait for kForever.
  bool WaitForEndlessWait(std::chrono::milliseconds bound);

 private:
  bool Cut(platform::WakeCuts wakeCuts) const {
    return stopped_ || (wakeCuts == platform::WakeCuts::kYes && woken_);
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Nanos now_{0};
  bool stopped_ = false;
  bool woken_ = false;
  int endlessWaiters_ = 0;
};

}  // namespace testsupport
