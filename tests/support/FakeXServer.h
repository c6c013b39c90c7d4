#pragma once

// FakeXServer: a display server for the display probe's tests. It listens on
// a Unix socket path or a loopback TCP port and answers every connection's
// set-up with a yes, a no with a reason, or not at all.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/files/UniqueFd.h"

namespace testsupport {

class FakeXServer {
 public:
  enum class Answer { kAccept, kRefuse, kNever };

  // Listens on the Unix socket `path`.
  FakeXServer(const std::string& path, Answer answer, std::string reason = "");
  // Listens on 127.0.0.1:`port`.
  FakeXServer(std::uint16_t port, Answer answer, std::string reason = "");
  ~FakeXServer();
  FakeXServer(const FakeXServer&) = delete;
  FakeXServer& operator=(const FakeXServer&) = delete;

 private:
  void Start();
  void Serve();
  std::vector<std::uint8_t> Reply() const;

  files::UniqueFd listener_;
  Answer answer_;
  std::string reason_;
  std::atomic<bool> stop_{false};
  std::vector<files::UniqueFd> held_;
  std::thread thread_;
};

// A socket file whose server has gone: connecting to it is refused.
void LeaveStaleSocket(const std::string& path);

}  // namespace testsupport
