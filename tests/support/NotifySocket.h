#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/UniqueFd.h"

namespace testsupport {

// Stands in for systemd's notification socket: a datagram socket in a
// folder the test owns, to set as NOTIFY_SOCKET. Keeps every message.
class NotifySocket {

 public:
  explicit NotifySocket(const std::string& path);

  bool Ready() const { return ready_; }
  const std::string& Path() const { return path_; }
  // Reads messages until one satisfies `wanted` (true) or `bound` passes.
  bool WaitFor(const std::function<bool(const std::string&)>& wanted,
               std::chrono::milliseconds bound = std::chrono::seconds(20));
  // Waits for a message that holds `part`.
  bool WaitForPart(std::string_view part, std::chrono::milliseconds bound = std::chrono::seconds(20));
  // After a SIGHUP: RELOADING=1 (with MONOTONIC_USEC=), then a READY=1 after it.
  bool WaitForReloadingThenReady();
  // Every message received so far.
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  files::UniqueFd fd_;
  std::string path_;
  bool ready_ = false;
  std::vector<std::string> messages_;
};

}  // namespace testsupport
