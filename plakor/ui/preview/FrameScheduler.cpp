#include "plakor/ui/preview/FrameScheduler.h"

TimerFrameScheduler::TimerFrameScheduler() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);  // frame delays are tens of milliseconds
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // The step may schedule the next one, which replaces step_.
    auto step = std::move(step_);
    step_ = nullptr;
    inStep_ = true;
    if (step) step();
    inStep_ = false;
  });
}

void TimerFrameScheduler::Schedule(std::chrono::milliseconds delay, std::function<void()> step) {
  step_ = std::move(step);
  const Clock::time_point now = Clock::now();
  // A step that fell behind by more than a frame starts afresh from now.
  due_ = inStep_ && due_ + delay > now ? due_ + delay : now + delay;
  timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(due_ - now));
}

void TimerFrameScheduler::Cancel() {
  timer_.stop();
  step_ = nullptr;
}
