#pragma once

// GroupWatch: a run's listener for another sender on its group and PID, on
// a thread of its own from the run's first pass to its end.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "common/files/UniqueFd.h"
#include "common/platform/LineSink.h"

namespace plakor {

class GroupWatch {
 public:
  GroupWatch();
  ~GroupWatch();  // stops listening
  GroupWatch(const GroupWatch&) = delete;
  GroupWatch& operator=(const GroupWatch&) = delete;

  // Whether a run listens (on for the network, off for tests that give
  // their own sinks). Set before a start.
  void SetEnabled(bool on) { enabled_ = on; }
  // Listens on `group`:`port` (network order, host order; interface 0: as
  // routed) for datagrams of the PID last set that do not come from `own`,
  // the run's socket, until Stop; the first one heard is said once in
  // `status`. Nothing when off; a thread that cannot be started leaves the
  // run without a listener (sending matters more than listening).
  void Start(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress,
             const sockaddr_in& own, platform::LineSink& status);
  // The PID listened for; it may change while the watch runs (a reload).
  void SetPid(std::uint16_t pid);
  // Ends the listening and waits for its thread.
  void Stop();
  // What the run says when another sender shares its group and PID; empty
  // while none was heard. Any thread.
  std::string Note() const;
  void ClearNote();

 private:
  void Listen(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress, sockaddr_in own,
              platform::LineSink& status);
  void Wake();
  void TakeWake();

  bool enabled_ = false;
  std::thread thread_;
  files::UniqueFd wake_;  // an eventfd: Stop and SetPid wake the listener at once
  std::atomic<bool> stop_{false};
  std::atomic<std::uint16_t> pid_{0};
  mutable std::mutex noteMutex_;
  std::string note_;  // under noteMutex_
};

}  // namespace plakor
