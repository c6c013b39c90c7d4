// Runs inside a private network namespace (see scripts/netns-run).
#include "sink/UdpDatagramSink.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "sink/Ipv4Address.h"

namespace sink {
namespace {

// Fixed port shared by every test's sender and receiver.
constexpr std::uint16_t kPort = 10011;

// A receiver joined to a group on lo.
class GroupReceiver {
 public:
  GroupReceiver(const char* group, std::uint16_t port) {
    // SO_REUSEADDR lets each test bind this port again while an earlier socket may still hold it.
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The zeroed address binds the port on any local address, so datagrams sent to the group reach
    // it.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ip_mreq mreq{};
    // imr_interface stays zero, so the kernel picks the interface for the join.
    mreq.imr_multiaddr.s_addr = InetAddr(group);
    EXPECT_EQ(setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq), 0);
  }
  ~GroupReceiver() { close(fd_); }

  std::vector<std::uint8_t> Receive(int timeoutMs = 2000) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout or poll error gives an empty vector, which no sent datagram equals.
    if (poll(&p, 1, timeoutMs) != 1) return {};
    std::vector<std::uint8_t> buffer(2048);
    const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
    buffer.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return buffer;
  }

 private:
  int fd_ = -1;
};

TEST(UdpDatagramSink, SendsToTheGroup) {
  GroupReceiver receiver("224.1.1.1", kPort);
  UdpDatagramSink sender({.localAddress = 0, .destination = InetAddr("224.1.1.1"), .port = kPort,
                          .multicastTtl = 128, .reuseAddress = true});
  ASSERT_EQ(sender.Setup(), SocketSetup::kReady);
  const std::vector<std::uint8_t> datagram(564, 0x47);
  // SendDatagram returns the bytes sent: all 564 in one datagram.
  EXPECT_EQ(sender.SendDatagram(datagram), 564);
  EXPECT_EQ(receiver.Receive(), datagram);
}

TEST(UdpDatagramSink, BindToAbsentAddressStillSends) {
  GroupReceiver receiver("224.1.1.1", kPort);
  UdpDatagramSink sender({.localAddress = InetAddr("192.0.2.99"),
                          .destination = InetAddr("224.1.1.1"), .port = kPort});
  // Setup reports kBindFailed for that address, and the test requires the sink to keep sending
  // anyway.
  EXPECT_EQ(sender.Setup(), SocketSetup::kBindFailed);
  const std::vector<std::uint8_t> datagram(188, 0x47);
  EXPECT_EQ(sender.SendDatagram(datagram), 188);
  EXPECT_EQ(receiver.Receive(), datagram);
}

TEST(UdpDatagramSink, SendAfterShutdownFails) {
  // Setup is never called here; sending after Shutdown must return -1.
  UdpDatagramSink sender({.destination = InetAddr("224.1.1.1"), .port = kPort});
  sender.Shutdown();
  const std::vector<std::uint8_t> datagram(188, 0x47);
  EXPECT_EQ(sender.SendDatagram(datagram), -1);
}

}  // namespace
}  // namespace sink
