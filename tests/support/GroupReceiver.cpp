/*
 * Opens one UDP socket, binds it to the port on every address and joins the group through the
 * loopback interface. Receive then hands out one datagram per call and remembers the port it came
 * from.
 */
#include "tests/support/GroupReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace testsupport {
namespace {

constexpr int kReceiveQueueBytes = 4 << 20;
constexpr std::size_t kMaxDatagramBytes = 65536;

}  // namespace

GroupReceiver::GroupReceiver(const std::string& group, std::uint16_t port)
    : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  // If the socket failed, ready_ stays false, so Receive returns empty at once.
  if (!fd_.Valid()) return;
  const int on = 1;
  ::setsockopt(fd_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVBUF, &kReceiveQueueBytes, sizeof kReceiveQueueBytes);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  ip_mreq join{};
  join.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  // The steps run in order and stop at the first failure, so a group that does not parse is never
  // bound or joined.
  ready_ = ::inet_pton(AF_INET, group.c_str(), &join.imr_multiaddr) == 1 &&
           ::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
           ::setsockopt(fd_.Get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0;
}

std::vector<std::uint8_t> GroupReceiver::Receive(std::chrono::milliseconds bound) {
  if (!ready_) return {};
  pollfd p{fd_.Get(), POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(bound.count())) != 1) return {};
  std::vector<std::uint8_t> buffer(kMaxDatagramBytes);
  sockaddr_in from{};
  socklen_t fromSize = sizeof from;
  const ssize_t n =
      ::recvfrom(fd_.Get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
  if (n > 0) lastSourcePort_ = ntohs(from.sin_port);
  // A failed or empty read returns an empty buffer, the same as a timeout, and leaves the last
  // source port unchanged.
  buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return buffer;
}

}  // namespace testsupport
