#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

// When the next animation frame is due. The preview asks for one step at a
// time; tests put a hand-driven clock in its place.
class FrameScheduler {
 public:
  virtual ~FrameScheduler() = default;
  // Replaces any step still pending.
  virtual void Schedule(std::chrono::milliseconds delay, std::function<void()> step) = 0;
  // The pending step, if any, never runs.
  virtual void Cancel() = 0;
};

// A single-shot timer on the UI thread: the step runs in the event loop,
// never while a paint is half done. A step scheduled from within a step is
// due `delay` after the previous step was due, not after it ran, so the time
// a step takes does not stretch the frames.
class TimerFrameScheduler final : public FrameScheduler {
 public:
  TimerFrameScheduler();
  void Schedule(std::chrono::milliseconds delay, std::function<void()> step) override;
  void Cancel() override;

 private:
  using Clock = std::chrono::steady_clock;
  QTimer timer_;
  std::function<void()> step_;
  Clock::time_point due_{};
  bool inStep_ = false;
};
