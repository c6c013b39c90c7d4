#include "common/sink/UdpDatagramSink.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

namespace sink {

UdpDatagramSink::UdpDatagramSink(const UdpOptions& options) {
  destination_.sin_family = AF_INET;
  destination_.sin_addr.s_addr = options.destination;
  destination_.sin_port = htons(options.port);
  fd_ = files::UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd_.Valid()) {
    error_ = errno;
    setup_ = SocketSetup::kCreateFailed;
    return;
  }
  const unsigned char ttl = static_cast<unsigned char>(options.multicastTtl);
  ::setsockopt(fd_.Get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  if (options.reuseAddress) {
    const int on = 1;
    ::setsockopt(fd_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = options.localAddress;
  local.sin_port = 0;
  if (::bind(fd_.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    error_ = errno;
    setup_ = SocketSetup::kBindFailed;
  } else {
    setup_ = SocketSetup::kReady;
  }
  // Connected, the kernel looks the route up once instead of at every send.
  // A destination it cannot reach now is sent to unconnected, so each send
  // fails with the reason (and works again once the network is back).
  connected_ = ::connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&destination_),
                         sizeof destination_) == 0;
}

bool UdpDatagramSink::EarlierDatagramRefused() const {
  // An unconnected socket never hears of an ICMP port-unreachable; a
  // connected one fails its next send with it, and that datagram did not go.
  return connected_ && errno == ECONNREFUSED;
}

ssize_t UdpDatagramSink::SendOne(std::span<const std::uint8_t> datagram) {
  if (connected_) return ::send(fd_.Get(), datagram.data(), datagram.size(), MSG_NOSIGNAL);
  return ::sendto(fd_.Get(), datagram.data(), datagram.size(), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
}

int UdpDatagramSink::SendDatagram(std::span<const std::uint8_t> datagram) {
  if (!fd_.Valid()) return -1;
  ssize_t sent = SendOne(datagram);
  if (sent < 0 && EarlierDatagramRefused()) sent = SendOne(datagram);  // the error is taken: send it again
  return sent < 0 ? -1 : static_cast<int>(sent);
}

std::size_t UdpDatagramSink::SendDatagrams(
    std::span<const std::span<const std::uint8_t>> datagrams) {
  if (!fd_.Valid()) return 0;
  std::array<mmsghdr, kMaxBatch> headers{};
  std::array<iovec, kMaxBatch> pieces{};
  std::size_t sent = 0;
  std::size_t next = 0;
  int failure = 0;
  bool retried = false;  // the datagram at `next` after a refusal of an earlier one
  while (next < datagrams.size()) {
    const std::size_t count = std::min(kMaxBatch, datagrams.size() - next);
    for (std::size_t i = 0; i < count; ++i) {
      const auto datagram = datagrams[next + i];
      pieces[i] = {const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
      headers[i] = {};
      if (!connected_) {
        headers[i].msg_hdr.msg_name = &destination_;
        headers[i].msg_hdr.msg_namelen = sizeof destination_;
      }
      headers[i].msg_hdr.msg_iov = &pieces[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
    const int done = ::sendmmsg(fd_.Get(), headers.data(), static_cast<unsigned>(count), MSG_NOSIGNAL);
    if (done > 0) {
      sent += static_cast<std::size_t>(done);
      next += static_cast<std::size_t>(done);
      retried = false;
    } else if (!retried && EarlierDatagramRefused()) {
      retried = true;  // the error is taken: send it again
    } else {
      retried = false;
      failure = errno;
      ++next;  // the first one failed: skip it, like a failed sendto
    }
  }
  if (failure != 0) errno = failure;  // the reason, for whoever names the failure
  return sent;
}

sockaddr_in UdpDatagramSink::LocalEndpoint() const {
  sockaddr_in local{};
  socklen_t bytes = sizeof local;
  if (!fd_.Valid() || ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&local), &bytes) != 0) {
    return sockaddr_in{};
  }
  return local;
}

void UdpDatagramSink::Shutdown() {
  if (fd_.Valid()) ::shutdown(fd_.Get(), SHUT_RDWR);
}

}  // namespace sink
