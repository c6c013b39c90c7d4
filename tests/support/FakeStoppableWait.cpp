/*
 * Gives tests a clock that moves only when the code under test waits or the test calls Advance.
 * One mutex guards the time and the flags, and one condition variable wakes both the endless
 * waiters and WaitForEndlessWait.
 */
#include "tests/support/FakeStoppableWait.h"

namespace testsupport {

platform::StoppableWait::Nanos FakeStoppableWait::Now() {
  std::lock_guard lock(mutex_);
  return now_;
}

bool FakeStoppableWait::WaitUntil(Nanos deadline, platform::WakeCuts wakeCuts) {
  std::unique_lock lock(mutex_);
  // The waiter count is raised and announced before blocking, so WaitForEndlessWait can see that
  // the thread has reached its idle wait.
  if (deadline == kForever) {
    ++endlessWaiters_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return Cut(wakeCuts); });
    --endlessWaiters_;
  } else if (!Cut(wakeCuts) && deadline > now_) {
    // A deadline that has already passed leaves the time as it is, so time never goes back.
    now_ = deadline;
  }
  if (!stopped_ && wakeCuts == platform::WakeCuts::kYes) woken_ = false;
  return stopped_;
}

void FakeStoppableWait::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

void FakeStoppableWait::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

void FakeStoppableWait::Rearm() {
  std::lock_guard lock(mutex_);
  stopped_ = false;
  woken_ = false;
}

bool FakeStoppableWait::Stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

void FakeStoppableWait::Advance(Nanos by) {
  std::lock_guard lock(mutex_);
  now_ += by;
}

bool FakeStoppableWait::WaitForEndlessWait(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return endlessWaiters_ > 0; });
}

double FakeStoppableWait::Ms() const {
  std::lock_guard lock(mutex_);
  return std::chrono::duration<double, std::milli>(now_).count();
}

}  // namespace testsupport
