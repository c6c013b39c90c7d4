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

// Where a headless program's loop waits for its next request.
class SignalSource {
 public:
  virtual ~SignalSource() = default;
  // Waits at most `timeout` for a request; kNone when none came.
  virtual SignalRequest Wait(std::chrono::milliseconds timeout) = 0;
};

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (construct it in
// main before any thread starts, so every thread inherits the mask) and lets
// main wait for them synchronously: no async handler, no races.
class SignalWaiter final : public SignalSource {
 public:
  SignalWaiter();
  ~SignalWaiter() override;
  SignalWaiter(const SignalWaiter&) = delete;
  SignalWaiter& operator=(const SignalWaiter&) = delete;

  // Waits at most `timeout` for one of the signals.
  SignalRequest Wait(std::chrono::milliseconds timeout) override;

 private:
  sigset_t signals_{};
  sigset_t previous_{};
};

}  // namespace platform
