#include "sink/UdpDatagramSink.h"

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
    return;
  }
  setup_ = SocketSetup::kReady;
}

int UdpDatagramSink::SendDatagram(std::span<const std::uint8_t> datagram) {
  if (!fd_.Valid()) return -1;
  const ssize_t sent = ::sendto(fd_.Get(), datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&destination_),
                                sizeof destination_);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

void UdpDatagramSink::Shutdown() {
  if (fd_.Valid()) ::shutdown(fd_.Get(), SHUT_RDWR);
}

}  // namespace sink
