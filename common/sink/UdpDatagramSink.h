#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/types.h>

#include "common/files/UniqueFd.h"
#include "common/sink/DatagramSink.h"

namespace sink {

// How the socket was prepared; the senders go on sending after a failure,
// as a broadcast head-end must (a failed bind falls back to the default
// route, a missing socket makes every send fail).
enum class SocketSetup {
  kReady,
  kCreateFailed,
  kBindFailed,
};

// How many routers a sender's datagrams may cross.
inline constexpr int kMulticastTtl = 128;

struct UdpOptions {
  std::uint32_t localAddress = 0;  // network order; 0 = any interface
  std::uint32_t destination = 0;   // network order
  std::uint16_t port = 0;          // host order
  int multicastTtl = kMulticastTtl;
  bool reuseAddress = false;
};

// A UDP socket bound to the sending adapter's address and connected to the
// destination. Linux sends multicast from the interface that owns the bound
// address, so no multicast-interface option is set. Sends never block the caller for long: the socket is
// blocking (as a paced sender wants) and Shutdown() makes any send return.
class UdpDatagramSink : public DatagramSink {
 public:
  explicit UdpDatagramSink(const UdpOptions& options);

  SocketSetup Setup() const { return setup_; }
  // errno of the socket or bind call that failed; 0 when ready.
  int Error() const { return error_; }
  int SendDatagram(std::span<const std::uint8_t> datagram) override;
  // One sendmmsg for up to kMaxBatch datagrams at a time; a datagram the
  // kernel refuses is skipped (errno tells why) and the rest go on.
  std::size_t SendDatagrams(std::span<const std::span<const std::uint8_t>> datagrams) override;
  static constexpr std::size_t kMaxBatch = 32;
  // The address and port the socket sends from (bound to any interface:
  // the address of the route to the destination, or 0 when it has none);
  // zeros when it has none yet.
  sockaddr_in LocalEndpoint() const;
  // Shuts the socket down in both directions so a send in progress fails.
  void Shutdown();

 private:
  files::UniqueFd fd_;
  SocketSetup setup_ = SocketSetup::kCreateFailed;
  int error_ = 0;
  sockaddr_in destination_{};
  bool connected_ = false;

  ssize_t SendOne(std::span<const std::uint8_t> datagram);
  // Whether the send that just failed only carried the port-unreachable
  // answer to an earlier datagram.
  bool EarlierDatagramRefused() const;
};

}  // namespace sink
