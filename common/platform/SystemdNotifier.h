#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

// However short a watchdog period the unit sets, WATCHDOG=1 goes out no more
// often than this: a message per send batch would cost more than the sending.
inline constexpr std::uint64_t kWatchdogFloorMicros = 100'000;

// The least time between two WATCHDOG=1: half the period, at least the floor.
std::uint64_t WatchdogSpacingMicros(std::uint64_t watchdogMicros);

// What a service tells its supervisor: ready after a load, reloading,
// what it is doing, and that it is alive.
class ServiceNotifier {
 public:
  virtual ~ServiceNotifier() = default;
  virtual void Ready(std::string_view status) = 0;
  virtual void Reloading(std::string_view status) = 0;
  virtual void Status(std::string_view status) = 0;
  virtual void WatchdogTick() = 0;
};

// Tells systemd how a service stands through sd_notify: READY=1 once it
// sends, RELOADING=1 (with MONOTONIC_USEC) while it reloads, a STATUS= line
// with what is on the air or what fails, and WATCHDOG=1 while the sending
// makes progress when the unit asks for a watchdog. Without NOTIFY_SOCKET
// (not started by systemd) every call does nothing. Thread-safe.
class SystemdNotifier final : public ServiceNotifier {
 public:
  SystemdNotifier();

  bool Enabled() const { return enabled_; }
  // READY=1 with the status line.
  void Ready(std::string_view status) override;
  // RELOADING=1 and the monotonic time, as Type=notify-reload wants it.
  void Reloading(std::string_view status) override;
  // STATUS=, sent only when it differs from the last one.
  void Status(std::string_view status) override;
  // WATCHDOG=1, at most twice per watchdog period (WatchdogSpacingMicros)
  // however often it is called; call it from the thread whose progress it
  // vouches for.
  void WatchdogTick() override;
  // The watchdog period the unit set; 0 when none.
  std::uint64_t WatchdogMicros() const { return watchdogMicros_; }

 private:
  void Send(const std::string& message);

  bool enabled_ = false;
  std::uint64_t watchdogMicros_ = 0;
  std::atomic<std::uint64_t> lastTickMicros_{0};
  std::mutex mutex_;
  std::string lastStatus_;  // under mutex_
};

}  // namespace platform
