// Runs inside a private network namespace (see scripts/netns-run).
#include "common/sink/UdpDatagramSink.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "common/sink/Ipv4Address.h"
#include "tests/support/GroupReceiver.h"

namespace sink {
namespace {

// Every test in this file uses this one port; each test's receiver and sender live only for that
// test body.
constexpr std::uint16_t kPort = 10011;

using testsupport::GroupReceiver;

TEST(UdpDatagramSink, SendsToTheGroup) {
  // The receiver is made before the sender, so it is already listening when the single datagram
  // goes out.
  GroupReceiver receiver("224.1.1.1", kPort);
  UdpDatagramSink sender({.localAddress = 0, .destination = InetAddr("224.1.1.1"), .port = kPort,
                          .multicastTtl = 128, .reuseAddress = true});
  // ASSERT, because the send checks below mean nothing unless setup reached kReady.
  ASSERT_EQ(sender.Setup(), SocketSetup::kReady);
  EXPECT_EQ(sender.Error(), 0);
  // 564 bytes is three 188-byte blocks; Receive must give back the whole vector byte for byte.
  const std::vector<std::uint8_t> datagram(564, 0x47);
  EXPECT_EQ(sender.SendDatagram(datagram), 564);
  EXPECT_EQ(receiver.Receive(), datagram);
}

TEST(UdpDatagramSink, BindToAbsentAddressStillSends) {
  GroupReceiver receiver("224.1.1.1", kPort);
  UdpDatagramSink sender({.localAddress = InetAddr("192.0.2.99"),
                          .destination = InetAddr("224.1.1.1"), .port = kPort});
  // Setup reports the failed bind and keeps its errno in Error(), yet the sends after it still
  // reach the group. A bind failure is shown to the operator but does not stop sending.
  EXPECT_EQ(sender.Setup(), SocketSetup::kBindFailed);
  EXPECT_EQ(sender.Error(), EADDRNOTAVAIL) << "the reason for the status line";
  const std::vector<std::uint8_t> datagram(188, 0x47);
  EXPECT_EQ(sender.SendDatagram(datagram), 188);
  EXPECT_EQ(receiver.Receive(), datagram);
}

TEST(UdpDatagramSink, SendAfterShutdownFails) {
  // Shutdown is called without Setup ever running, and the send afterwards must return -1.
  UdpDatagramSink sender({.destination = InetAddr("224.1.1.1"), .port = kPort});
  sender.Shutdown();
  const std::vector<std::uint8_t> datagram(188, 0x47);
  EXPECT_EQ(sender.SendDatagram(datagram), -1);
}

}  // namespace
}  // namespace sink

namespace sink {
namespace {

TEST(UdpDatagramSink, SeveralDatagramsInOneCallArriveWholeAndInOrder) {
  testsupport::GroupReceiver receiver("224.1.1.1", kPort);
  UdpDatagramSink sender({.localAddress = 0, .destination = InetAddr("224.1.1.1"), .port = kPort,
                          .multicastTtl = 128, .reuseAddress = true});
  ASSERT_EQ(sender.Setup(), SocketSetup::kReady);
  // More than one system call's worth, of the sizes a section's end gives.
  std::vector<std::vector<std::uint8_t>> datagrams;
  // kMaxBatch + 5 datagrams, so SendDatagrams needs more than one batch; the return value counts
  // datagrams, not bytes.
  for (std::size_t i = 0; i < UdpDatagramSink::kMaxBatch + 5; ++i) {
    // Sizes cycle 188, 376 and 564 bytes, and every byte of datagram i is i. For example, i = 4
    // gives 376 bytes of value 4, so order and boundaries can both be checked.
    datagrams.emplace_back((i % 3 + 1) * 188, static_cast<std::uint8_t>(i));
  }
  // The spans point into `datagrams`, which has to outlive the call.
  std::vector<std::span<const std::uint8_t>> views(datagrams.begin(), datagrams.end());
  EXPECT_EQ(sender.SendDatagrams(views), datagrams.size());
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    EXPECT_EQ(receiver.Receive(), datagrams[i]) << "datagram " << i;
  }
}

TEST(UdpDatagramSink, SeveralDatagramsAfterShutdownAllFail) {
  UdpDatagramSink sender({.destination = InetAddr("224.1.1.1"), .port = kPort});
  sender.Shutdown();
  const std::vector<std::uint8_t> datagram(188, 0x47);
  const std::vector<std::span<const std::uint8_t>> views(3, std::span<const std::uint8_t>(datagram));
  // After Shutdown no datagram of the batch goes out; the count is 0 and errno is left at EPIPE.
  EXPECT_EQ(sender.SendDatagrams(views), 0u);
  EXPECT_EQ(errno, EPIPE);
}

}  // namespace
}  // namespace sink

namespace sink {
namespace {

// The socket is connected to its destination: the answers the network
// gives to earlier datagrams must not turn into failed sends, and a
// destination out of reach must still fail each send with its reason.
TEST(UdpDatagramSink, AHostThatRefusesTheDatagramsStillTakesEachSend) {
  // Nobody listens there: lo answers every datagram with port unreachable.
  UdpDatagramSink sender({.destination = InetAddr("127.0.0.1"), .port = kPort});
  ASSERT_EQ(sender.Setup(), SocketSetup::kReady);
  const std::vector<std::uint8_t> datagram(188, 0x47);
  // Five single sends each report the full 188 bytes despite the unreachable answers coming back.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sender.SendDatagram(datagram), 188) << "send " << i;
  const std::vector<std::span<const std::uint8_t>> views(8, std::span<const std::uint8_t>(datagram));
  // Three batches of 8 each report all 8 datagrams sent.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sender.SendDatagrams(views), views.size()) << "batch " << i;
}

TEST(UdpDatagramSink, ADestinationWithNoRouteFailsEachSendWithTheReason) {
  // The namespace routes only lo and the multicast range.
  UdpDatagramSink sender({.destination = InetAddr("10.200.0.1"), .port = kPort});
  const std::vector<std::uint8_t> datagram(188, 0x47);
  for (int i = 0; i < 2; ++i) {
    // errno is cleared before each send, so a value left by an earlier call cannot make the check
    // pass.
    errno = 0;
    EXPECT_EQ(sender.SendDatagram(datagram), -1);
    EXPECT_EQ(errno, ENETUNREACH);
  }
  const std::vector<std::span<const std::uint8_t>> views(3, std::span<const std::uint8_t>(datagram));
  errno = 0;
  EXPECT_EQ(sender.SendDatagrams(views), 0u);
  EXPECT_EQ(errno, ENETUNREACH);
}

TEST(UdpDatagramSink, TheLocalEndpointIsTheOneTheDatagramsComeFrom) {
  testsupport::GroupReceiver receiver("224.1.1.1", kPort);
  // No Setup call here, yet the send below still goes out.
  UdpDatagramSink sender({.destination = InetAddr("224.1.1.1"), .port = kPort});
  const std::vector<std::uint8_t> datagram(188, 0x47);
  ASSERT_EQ(sender.SendDatagram(datagram), 188);
  ASSERT_EQ(receiver.Receive(), datagram);
  // sin_port is in network byte order, hence ntohs before comparing with the port the receiver saw
  // as the source.
  EXPECT_EQ(ntohs(sender.LocalEndpoint().sin_port), receiver.LastSourcePort());
}

}  // namespace
}  // namespace sink
