#include "plakor/engine/GroupWatch.h"

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/sink/Ipv4Address.h"
#include "common/ts/SectionPacketizer.h"

namespace plakor {
namespace {

constexpr std::size_t kReadsPerWatch = 16;  // datagrams read per call, at most
constexpr std::size_t kHeaderBytes = 3;     // sync byte and PID of the first packet
constexpr std::uint8_t kSyncByte = 0x47;

}  // namespace

std::string GroupWatch::Open(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress) {
  files::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.Valid()) return std::string("socket: ") + std::strerror(errno);
  const int fd = socket.Get();
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const int off = 0;  // only this group, not every group the host joined
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = group;
  local.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    return std::string("bind: ") + std::strerror(errno);
  }
  ip_mreq request{};
  request.imr_multiaddr.s_addr = group;
  request.imr_interface.s_addr = interfaceAddress;
  if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0) {
    return std::string("joining the group: ") + std::strerror(errno);
  }
  fd_ = std::move(socket);
  return {};
}

std::optional<sockaddr_in> GroupWatch::Watch(std::uint16_t pid, const sockaddr_in& own,
                                             int timeoutMs) {
  if (!fd_.Valid()) return std::nullopt;
  pollfd p{fd_.Get(), POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) != 1) return std::nullopt;
  for (std::size_t i = 0; i < kReadsPerWatch; ++i) {
    std::array<std::uint8_t, kHeaderBytes> head{};
    sockaddr_in from{};
    socklen_t fromBytes = sizeof from;
    // Only the first bytes matter; the rest of the datagram is dropped.
    const ssize_t n = ::recvfrom(fd_.Get(), head.data(), head.size(), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &fromBytes);
    if (n < 0) break;  // nothing more waits
    if (n < static_cast<ssize_t>(kHeaderBytes) || head[0] != kSyncByte) continue;
    const std::uint16_t packetPid =
        static_cast<std::uint16_t>(((head[1] & 0x1F) << 8) | head[2]);
    if (packetPid != (pid & ts::kPidMask)) continue;
    const bool ours = from.sin_port == own.sin_port &&
                      (own.sin_addr.s_addr == 0 || from.sin_addr.s_addr == own.sin_addr.s_addr);
    if (!ours) return from;
  }
  return std::nullopt;
}

std::string FormatEndpoint(const sockaddr_in& endpoint) {
  return sink::FormatIpv4(endpoint.sin_addr.s_addr) + ":" + std::to_string(ntohs(endpoint.sin_port));
}

}  // namespace plakor
