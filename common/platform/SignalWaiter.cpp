/*
 * Turns SIGINT, SIGTERM and SIGHUP into synchronous requests: the constructor blocks them and
 * saves the old mask, Wait takes one pending signal, and the destructor restores the saved mask.
 */
#include "common/platform/SignalWaiter.h"

#include <cerrno>
#include <pthread.h>

namespace platform {

SignalWaiter::SignalWaiter() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
}

SignalWaiter::~SignalWaiter() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

SignalRequest SignalWaiter::Wait(std::chrono::milliseconds timeout) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds.count());
  // The remainder below a whole second: 1500 ms gives tv_sec 1 and tv_nsec 500000000.
  ts.tv_nsec = static_cast<long>(std::chrono::nanoseconds(timeout - seconds).count());
  // A timeout or an interruption returns -1, which falls through to kNone.
  const int signal = sigtimedwait(&signals_, nullptr, &ts);
  if (signal == SIGHUP) return SignalRequest::kReload;
  if (signal == SIGINT || signal == SIGTERM) return SignalRequest::kStop;
  return SignalRequest::kNone;
}

}  // namespace platform
