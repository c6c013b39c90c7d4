#include "sink/UdpDatagramSink.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sink {

UdpDatagramSink::UdpDatagramSink(const UdpOptions& options) {
  destination_.sin_family = AF_INET;
  destination_.sin_addr.s_addr = options.destination;
  destination_.sin_port = htons(options.port);
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    setup_ = SocketSetup::kCreateFailed;
    return;
  }
  const unsigned char ttl = static_cast<unsigned char>(options.multicastTtl);
  ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  if (options.reuseAddress) {
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = options.localAddress;
  local.sin_port = 0;
  setup_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0
               ? SocketSetup::kReady
               : SocketSetup::kBindFailed;
}

UdpDatagramSink::~UdpDatagramSink() {
  if (fd_ >= 0) ::close(fd_);
}

int UdpDatagramSink::SendDatagram(std::span<const std::uint8_t> datagram) {
  if (fd_ < 0) return -1;
  const ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&destination_),
                                sizeof destination_);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

void UdpDatagramSink::Shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace sink
