#include "plakor/engine/GroupWatchSocket.h"

#include <linux/filter.h>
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

// Where the filter reads, counted from the IP header (SKF_NET_OFF, a
// negative offset the kernel takes as a 32-bit value), so it does not
// depend on where the socket's view of the datagram starts.
constexpr auto kFromIpHeader = static_cast<std::uint32_t>(SKF_NET_OFF);
constexpr std::uint32_t kSourceAddressAt = 12;  // in the IP header
constexpr std::uint32_t kUdpHeaderBytes = 8;    // the source port is its first field
constexpr std::uint32_t kPassAll = 0xFFFFFFFF;  // a filter's "keep the whole datagram"

}  // namespace

std::string GroupWatchSocket::Open(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress) {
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

std::string GroupWatchSocket::PassOnlyOthers(std::uint16_t pid, const sockaddr_in& own) {
  if (!fd_.Valid()) return "not open";
  // A socket bound to no address sends from whichever address the route
  // gives: then its port alone tells its datagrams, as in Watch.
  const bool anyAddress = own.sin_addr.s_addr == 0;
  const sock_filter sourceAddress = anyAddress
                                        ? sock_filter BPF_STMT(BPF_LD | BPF_IMM, 0)
                                        : sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                                                               kFromIpHeader + kSourceAddressAt);
  // Jumps count the instructions they skip: 10 lets the datagram through, 11 drops it.
  std::array<sock_filter, 12> code = {{
      // 0: X = the IP header's length
      BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, kFromIpHeader),
      // 1-5: the first packet of the payload: its sync byte and its PID
      BPF_STMT(BPF_LD | BPF_B | BPF_IND, kFromIpHeader + kUdpHeaderBytes),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kSyncByte, 0, 8),
      BPF_STMT(BPF_LD | BPF_H | BPF_IND, kFromIpHeader + kUdpHeaderBytes + 1),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, ts::kPidMask),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(pid & ts::kPidMask), 0, 5),
      // 6-7: the run's source port, else another sender's datagram
      BPF_STMT(BPF_LD | BPF_H | BPF_IND, kFromIpHeader),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohs(own.sin_port), 0, 2),
      // 8-9: and the run's address: the run's own datagram
      sourceAddress,
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(own.sin_addr.s_addr), 1, 0),
      // 10: through
      BPF_STMT(BPF_RET | BPF_K, kPassAll),
      // 11: dropped
      BPF_STMT(BPF_RET | BPF_K, 0),
  }};
  const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  if (::setsockopt(fd_.Get(), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
    return std::string("filter: ") + std::strerror(errno);
  }
  return {};
}

std::optional<sockaddr_in> GroupWatchSocket::Watch(std::uint16_t pid, const sockaddr_in& own, int wakeFd) {
  if (!fd_.Valid()) return std::nullopt;
  std::array<pollfd, 2> p = {{{fd_.Get(), POLLIN, 0}, {wakeFd, POLLIN, 0}}};
  if (::poll(p.data(), p.size(), -1) < 1 || (p[0].revents & POLLIN) == 0) return std::nullopt;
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
