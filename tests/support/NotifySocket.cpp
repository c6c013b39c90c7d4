/*
 * Binds a datagram socket at a path and stores every message it reads in messages_. Each wait
 * first checks the stored messages, then keeps reading until its bound passes.
 */
#include "tests/support/NotifySocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

namespace testsupport {

NotifySocket::NotifySocket(const std::string& path)
    : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)), path_(path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero; a longer path leaves ready_ false, and every
  // wait then fails.
  if (!fd_.Valid() || path.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ready_ = ::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool NotifySocket::WaitFor(const std::function<bool(const std::string&)>& wanted,
                           std::chrono::milliseconds bound) {
  for (const std::string& m : messages_) {
    if (wanted(m)) return true;
  }
  const auto end = std::chrono::steady_clock::now() + bound;
  while (ready_ && std::chrono::steady_clock::now() < end) {
    pollfd p{fd_.Get(), POLLIN, 0};
    // Polls in 100 ms slices, so the deadline is checked at least that often.
    if (::poll(&p, 1, 100) != 1) continue;
    char buffer[4096];
    const ssize_t n = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
    if (n <= 0) continue;
    messages_.emplace_back(buffer, static_cast<std::size_t>(n));
    if (wanted(messages_.back())) return true;
  }
  return false;
}

bool NotifySocket::WaitForPart(std::string_view part, std::chrono::milliseconds bound) {
  return WaitFor([part](const std::string& m) { return m.find(part) != std::string::npos; }, bound);
}

bool NotifySocket::WaitForReloadingThenReady() {
  if (!WaitForPart("RELOADING=1\nMONOTONIC_USEC=")) return false;
  // Only messages read after this point count: while the stored ones are checked, the size still
  // equals this count.
  const std::size_t reloading = messages_.size();
  return WaitFor([&](const std::string& m) { return messages_.size() > reloading && m.starts_with("READY=1"); });
}

}  // namespace testsupport
