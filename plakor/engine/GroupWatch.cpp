/*
 * Listens on its own thread for datagrams of the run's PID on its group that come from anyone but
 * the run's socket, and says the first one heard. Start stops any earlier listener before starting
 * one. Stop and SetPid write to the eventfd so a waiting Listen returns at once. Listen rechecks
 * stop_ and the PID after each wake. The note sits under a mutex for other threads, and Listen
 * ends after it, so a run warns once.
 */
#include "plakor/engine/GroupWatch.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include "common/sink/Ipv4Address.h"
#include "common/ts/SectionPacketizer.h"
#include "plakor/engine/GroupWatchSocket.h"

namespace plakor {

GroupWatch::GroupWatch() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

GroupWatch::~GroupWatch() { Stop(); }

void GroupWatch::Start(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress,
                       const sockaddr_in& own, platform::LineSink& status) {
  if (!enabled_) return;
  // Replacing a thread that is still joinable would end the program, so the old listener is joined
  // first.
  Stop();
  if (!wake_.Valid()) {
    // Without it Stop could not end the listening.
    status.AddLine("Cannot listen on " + sink::FormatIpv4(group) + ":" + std::to_string(port) +
                   " for another sender: no event descriptor");
    return;
  }
  stop_.store(false);
  // Drains the wake Stop just wrote, so the new listener's first wait does not return at once.
  TakeWake();
  try {
    thread_ = std::thread([this, group, port, interfaceAddress, own, &status] {
      Listen(group, port, interfaceAddress, own, status);
    });
  } catch (const std::system_error&) {
    // Sending matters more than listening.
  }
}

void GroupWatch::SetPid(std::uint16_t pid) {
  pid_.store(pid);
  Wake();
}

void GroupWatch::Stop() {
  stop_.store(true);
  Wake();
  if (thread_.joinable()) thread_.join();
}

std::string GroupWatch::Note() const {
  std::lock_guard lock(noteMutex_);
  return note_;
}

void GroupWatch::ClearNote() {
  std::lock_guard lock(noteMutex_);
  note_.clear();
}

void GroupWatch::Wake() {
  if (!wake_.Valid()) return;
  const std::uint64_t one = 1;
  // Each write adds 1 to the eventfd's count, so several wakes add up until one read takes them.
  [[maybe_unused]] const ssize_t n = ::write(wake_.Get(), &one, sizeof one);
}

void GroupWatch::TakeWake() {
  if (!wake_.Valid()) return;
  std::uint64_t count = 0;
  // A read returns the count and sets it to zero; with no wake waiting the non-blocking read fails
  // and changes nothing.
  [[maybe_unused]] const ssize_t n = ::read(wake_.Get(), &count, sizeof count);
}

void GroupWatch::Listen(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress,
                        sockaddr_in own, platform::LineSink& status) {
  GroupWatchSocket watch;
  const std::string where = sink::FormatIpv4(group) + ":" + std::to_string(port);
  const std::string failed = watch.Open(group, port, interfaceAddress);
  if (!failed.empty()) {
    status.AddLine("Cannot listen on " + where + " for another sender: " + failed);
    return;
  }
  // Empty at first, so the first pass always sets the filter, even for PID 0.
  std::optional<std::uint16_t> filtered;  // the PID the kernel's filter lets through
  while (!stop_.load()) {
    const std::uint16_t pid = pid_.load();
    if (pid != filtered) {
      // A filter refused costs a wake-up per datagram; Watch still tells ours apart.
      watch.PassOnlyOthers(pid, own);
      filtered = pid;
    }
    const auto from = watch.Watch(pid, own, wake_.Get());
    TakeWake();
    if (!from) continue;
    const std::string note = "another sender is on " + where + " with PID " +
                             std::to_string(pid & ts::kPidMask) + ", from " +
                             FormatEndpoint(*from) + ": boxes get both streams mixed";
    {
      std::lock_guard lock(noteMutex_);
      note_ = note;
    }
    status.AddLine("Warning: " + note);
    return;  // said once a run
  }
}

}  // namespace plakor
