#include "common/platform/SystemdNotifier.h"

#include <dlfcn.h>
#include <systemd/sd-daemon.h>
#include <time.h>

#include <algorithm>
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

// libsystemd, opened only under systemd: linked in, its libraries (libgcrypt,
// liblzma, libzstd, ...) would make the loader's work before main, when a
// SIGHUP still ends the process, several times longer.
struct Libsystemd {
  decltype(&sd_notify) notify = nullptr;
  decltype(&sd_watchdog_enabled) watchdogEnabled = nullptr;
};

Libsystemd OpenLibsystemd() {
  void* library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {};
  // Kept open for the life of the process, as a linked library would be.
  return {reinterpret_cast<decltype(&sd_notify)>(::dlsym(library, "sd_notify")),
          reinterpret_cast<decltype(&sd_watchdog_enabled)>(::dlsym(library, "sd_watchdog_enabled"))};
}

const Libsystemd& TheLibsystemd() {
  static const Libsystemd library = OpenLibsystemd();
  return library;
}

}  // namespace

std::uint64_t WatchdogSpacingMicros(std::uint64_t watchdogMicros) {
  return std::max(watchdogMicros / 2, kWatchdogFloorMicros);
}

SystemdNotifier::SystemdNotifier() {
  const char* socket = std::getenv("NOTIFY_SOCKET");
  enabled_ = socket != nullptr && socket[0] != '\0' && TheLibsystemd().notify != nullptr;
  if (!enabled_) return;
  std::uint64_t usec = 0;
  if (TheLibsystemd().watchdogEnabled != nullptr && TheLibsystemd().watchdogEnabled(0, &usec) > 0)
    watchdogMicros_ = usec;
}

void SystemdNotifier::Send(const std::string& message) {
  if (enabled_) TheLibsystemd().notify(0, message.c_str());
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
  if (now - last < WatchdogSpacingMicros(watchdogMicros_)) return;
  if (!lastTickMicros_.compare_exchange_strong(last, now)) return;  // another thread just sent it
  Send("WATCHDOG=1");
}

}  // namespace platform
