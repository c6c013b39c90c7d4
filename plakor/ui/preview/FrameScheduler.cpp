#include "ui/preview/FrameScheduler.h"

TimerFrameScheduler::TimerFrameScheduler() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);  // frame delays are tens of milliseconds
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // The step may schedule the next one, which replaces step_.
    auto step = std::move(step_);
    step_ = nullptr;
    if (step) step();
  });
}

void TimerFrameScheduler::Schedule(std::chrono::milliseconds delay, std::function<void()> step) {
  step_ = std::move(step);
  timer_.start(delay);
}

void TimerFrameScheduler::Cancel() {
  timer_.stop();
  step_ = nullptr;
}
