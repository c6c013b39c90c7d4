#include "tools/stb-monitor/stbmon/MulticastReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <utility>

namespace stbmon {
namespace {
constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;  // over a second of the fastest stream
}  // namespace

std::string MulticastReceiver::Open(std::uint32_t group, std::uint16_t port,
                                    std::uint32_t interfaceAddress) {
  fd_.Close();
  files::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket.Valid()) return std::string("socket: ") + std::strerror(errno);
  const int fd = socket.Get();
  auto fail = [](const char* what) { return std::string(what) + ": " + std::strerror(errno); };
  const int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return fail("SO_REUSEADDR");
  // Only the joined group, not every group some other socket of this host joined.
  const int off = 0;
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
  // A deep receive queue, so a busy moment of this process is not reported
  // as loss in the stream; FORCE passes the system cap where we may.
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBufferBytes,
                   sizeof kReceiveBufferBytes) != 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
  }
  // Receive times from the kernel: what a box sees, not when this process woke.
  ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = group;  // binding to the group filters out other traffic to the port
  local.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return fail("bind");
  ip_mreq request{};
  request.imr_multiaddr.s_addr = group;
  request.imr_interface.s_addr = interfaceAddress;
  if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0) {
    return fail("joining the group");
  }
  fd_ = std::move(socket);
  return {};
}

std::int64_t MulticastReceiver::ClockNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

namespace {

ReceiveResult Outcome(ReceiveStatus status) {
  ReceiveResult result;
  result.status = status;
  return result;
}

}  // namespace

ReceiveResult MulticastReceiver::Receive(std::span<std::uint8_t> buffer, int timeoutMs) {
  if (!fd_.Valid()) return Outcome(ReceiveStatus::kError);
  pollfd p{fd_.Get(), POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready < 0) return Outcome(errno == EINTR ? ReceiveStatus::kInterrupted : ReceiveStatus::kError);
  if (ready == 0) return Outcome(ReceiveStatus::kTimeout);
  iovec io{buffer.data(), buffer.size()};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(timespec))> control{};
  sockaddr_in from{};
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  const ssize_t n = ::recvmsg(fd_.Get(), &message, MSG_TRUNC | MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Outcome(ReceiveStatus::kTimeout);
    return Outcome(errno == EINTR ? ReceiveStatus::kInterrupted : ReceiveStatus::kError);
  }
  ReceiveResult result = Outcome(ReceiveStatus::kDatagram);
  result.size = static_cast<std::size_t>(n);
  result.source = DatagramSource{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec stamp{};
      std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
      result.receivedNs = static_cast<std::int64_t>(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
    }
  }
  if (result.receivedNs < 0) result.receivedNs = ClockNs();
  return result;
}

}  // namespace stbmon
