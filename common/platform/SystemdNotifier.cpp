#include "platform/SystemdNotifier.h"

#include <systemd/sd-daemon.h>
#include <time.h>

#include <cstdlib>

namespace platform {
namespace {

std::uint64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// A status line is one line: a newline would end the STATUS= field.
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

SystemdNotifier::SystemdNotifier() {
  const char* socket = std::getenv("NOTIFY_SOCKET");
  enabled_ = socket != nullptr && socket[0] != '\0';
  if (!enabled_) return;
  std::uint64_t usec = 0;
  if (sd_watchdog_enabled(0, &usec) > 0) watchdogMicros_ = usec;
}

void SystemdNotifier::Send(const std::string& message) {
  if (enabled_) sd_notify(0, message.c_str());
}

void SystemdNotifier::Ready(std::string_view status) {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  lastStatus_ = OneLine(status);
  Send("READY=1\nSTATUS=" + lastStatus_);
}

void SystemdNotifier::Reloading(std::string_view status) {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  lastStatus_ = OneLine(status);
  Send("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(MonotonicMicros()) + "\nSTATUS=" +
       lastStatus_);
}

void SystemdNotifier::Status(std::string_view status) {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  const std::string line = OneLine(status);
  if (line == lastStatus_) return;
  lastStatus_ = line;
  Send("STATUS=" + lastStatus_);
}

void SystemdNotifier::WatchdogTick() {
  if (!enabled_ || watchdogMicros_ == 0) return;
  const std::uint64_t now = MonotonicMicros();
  std::uint64_t last = lastTickMicros_.load(std::memory_order_relaxed);
  if (now - last < watchdogMicros_ / 2) return;
  if (!lastTickMicros_.compare_exchange_strong(last, now)) return;  // another thread just sent it
  sd_notify(0, "WATCHDOG=1");
}

}  // namespace platform
