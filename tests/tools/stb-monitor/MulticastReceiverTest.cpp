/*
 * Checks MulticastReceiver against a real UDP sender on loopback. Two receivers join the same
 * group and port, a UdpDatagramSink sends two datagrams, and each receiver must return both in
 * order with size and bytes intact. A group nobody sends to must time out. Joining on an address
 * no interface owns must return a non-empty error and leave the receiver closed; Open returns an
 * empty string on success.
 */
#include "tools/stb-monitor/stbmon/MulticastReceiver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

#include "common/sink/UdpDatagramSink.h"
#include "tests/support/LoopbackGroup.h"

namespace stbmon {
namespace {

// These run inside the test's private network namespace: lo only, with the
// multicast range routed to it.
constexpr const char* kGroupText = "239.255.1.1";
// inet_addr yields the address in network byte order, which is the form Open takes for group and
// interface.
const std::uint32_t kGroup = ::inet_addr(kGroupText);
const std::uint32_t kLoopback = ::inet_addr("127.0.0.1");
constexpr std::uint16_t kPort = 20101;
constexpr int kWaitMs = 2000;  // only to catch a hang

sink::UdpOptions SenderOptions() { return testsupport::LoopbackGroupSender(kGroupText, kPort); }

TEST(MulticastReceiverTest, ReceivesDatagramsSentToTheGroupOnLoopback) {
  MulticastReceiver first;
  MulticastReceiver second;  // a second receiver shares the port
  ASSERT_EQ(first.Open(kGroup, kPort, kLoopback), "");
  ASSERT_EQ(second.Open(kGroup, kPort, kLoopback), "");

  sink::UdpDatagramSink sender(SenderOptions());
  ASSERT_EQ(sender.Setup(), sink::SocketSetup::kReady);
  const std::vector<std::vector<std::uint8_t>> sent = {std::vector<std::uint8_t>(564, 0x47),
                                                       std::vector<std::uint8_t>(188, 0x11)};
  // SendDatagram must report the full datagram length; a short or failed send stops the test here.
  for (const auto& d : sent) ASSERT_EQ(sender.SendDatagram(d), static_cast<int>(d.size()));

  std::vector<std::uint8_t> buffer(MulticastReceiver::kMaxDatagramBytes);
  // Each socket keeps its own queue, so the first receiver can be drained completely before the
  // second still finds both datagrams waiting.
  for (MulticastReceiver* receiver : {&first, &second}) {
    for (const auto& expected : sent) {
      const auto result = receiver->Receive(buffer, kWaitMs);
      ASSERT_EQ(result.status, ReceiveStatus::kDatagram);
      ASSERT_EQ(result.size, expected.size());
      // Only the first result.size bytes are compared, because the buffer is reused and is larger
      // than either datagram.
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    }
  }
}

TEST(MulticastReceiverTest, ASilentGroupTimesOut) {
  MulticastReceiver receiver;
  // A different group and port keep the datagrams of the first test away from this socket, so a 20
  // ms wait can only end in a timeout.
  ASSERT_EQ(receiver.Open(::inet_addr("239.255.1.2"), kPort + 1, kLoopback), "");
  std::vector<std::uint8_t> buffer(MulticastReceiver::kMaxDatagramBytes);
  EXPECT_EQ(receiver.Receive(buffer, 20).status, ReceiveStatus::kTimeout);
}

TEST(MulticastReceiverTest, JoiningOnAnAddressNoInterfaceOwnsFails) {
  MulticastReceiver receiver;
  EXPECT_NE(receiver.Open(kGroup, kPort, ::inet_addr("192.0.2.1")), "");
  EXPECT_FALSE(receiver.IsOpen());
}

}  // namespace
}  // namespace stbmon
