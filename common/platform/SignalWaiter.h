#pragma once

#include <chrono>
#include <csignal>

namespace platform {

// What a headless program was asked to do by a signal.
enum class SignalRequest {
  kNone,    // the wait timed out
  kStop,    // SIGINT or SIGTERM
  kReload,  // SIGHUP
};

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (construct it in
// main before any thread starts, so every thread inherits the mask) and lets
// main wait for them synchronously: no async handler, no races.
class SignalWaiter {
 public:
  SignalWaiter();
  ~SignalWaiter();
  SignalWaiter(const SignalWaiter&) = delete;
  SignalWaiter& operator=(const SignalWaiter&) = delete;

  // Waits at most `timeout` for one of the signals.
  SignalRequest Wait(std::chrono::milliseconds timeout);

 private:
  sigset_t signals_{};
  sigset_t previous_{};
};

}  // namespace platform
