#include "plakor/engine/GroupWatchSocket.h"
#include "plakor/engine/GroupWatch.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/timerfd.h>

#include <array>
#include <cstdint>
#include <optional>

#include "common/files/UniqueFd.h"
#include "common/sink/Ipv4Address.h"
#include "tests/plakor/engine/EngineTestSupport.h"
#include "tests/support/LineRecorder.h"
#include "tests/support/WaitUntil.h"

namespace plakor {
namespace {

constexpr std::uint16_t kPort = 10057;
constexpr std::uint16_t kPid = 3;

// A sender on the group from this test, bound to `address` (network order, 0: any).
struct TestSender {
  explicit TestSender(std::uint32_t address) : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local);
    socklen_t bytes = sizeof endpoint;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&endpoint), &bytes);
  }
  // A datagram whose first TS packet carries `pid`.
  void Send(std::uint16_t pid) const {
    std::array<std::uint8_t, 188> packet{0x47, static_cast<std::uint8_t>(pid >> 8), static_cast<std::uint8_t>(pid)};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = sink::InetAddr("224.1.1.1");
    to.sin_port = htons(kPort);
    ::sendto(fd.Get(), packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  files::UniqueFd fd;
  sockaddr_in endpoint{};
};

// The run's own datagrams, which multicast loop-back brings back, stay in
// the kernel: Watch, told of no sender of its own here, would name them
// first if they reached it. Another sender's datagram comes through.
TEST(GroupWatchSocketTest, TheRunsOwnDatagramsNeverReachTheWatch) {
  for (const char* bound : {"0.0.0.0", "127.0.0.1"}) {
    GroupWatchSocket watch;
    ASSERT_EQ(watch.Open(sink::InetAddr("224.1.1.1"), kPort, 0), "");
    const TestSender run(sink::InetAddr(bound));
    const TestSender other(sink::InetAddr(bound));
    ASSERT_EQ(watch.PassOnlyOthers(kPid, run.endpoint), "") << bound;
    for (int i = 0; i < 20; ++i) run.Send(kPid);
    other.Send(kPid);
    // Only a hang reaches the bound: then Watch returns with nothing.
    const files::UniqueFd timeout(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
    const itimerspec after{{0, 0}, {test::kHangBound.count(), 0}};
    ::timerfd_settime(timeout.Get(), 0, &after, nullptr);
    const sockaddr_in nobody{};
    const std::optional<sockaddr_in> from = watch.Watch(kPid, nobody, timeout.Get());
    ASSERT_TRUE(from) << bound;
    EXPECT_EQ(from->sin_port, other.endpoint.sin_port) << bound << ": from " << FormatEndpoint(*from);
  }
}

// A reload that moves the ads to another PID moves the watch with them: the
// kernel's filter follows, and another sender on the new PID is named.
TEST(GroupWatchTest, AnotherSenderOnThePidOfAReloadIsNamedOnce) {
  constexpr std::uint16_t kNewPid = 0x20;
  GroupWatch watch;
  watch.SetEnabled(true);
  const TestSender run(0);
  const TestSender other(0);
  testsupport::LineRecorder status;
  watch.SetPid(kPid);
  watch.Start(sink::InetAddr("224.1.1.1"), kPort, 0, run.endpoint, status);
  watch.SetPid(kNewPid);
  // Sent until heard: the listener joins the group on its own thread.
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    run.Send(kNewPid);
    other.Send(kNewPid);
    return !watch.Note().empty();
  }, test::kHangBound));
  watch.Stop();
  EXPECT_TRUE(watch.Note().starts_with("another sender is on 224.1.1.1:10057 with PID 32, from ")) << watch.Note();
  EXPECT_TRUE(watch.Note().ends_with(":" + std::to_string(ntohs(other.endpoint.sin_port)) +
                                     ": boxes get both streams mixed"))
      << watch.Note();
  EXPECT_EQ(status.Lines(), std::vector<std::string>{"Warning: " + watch.Note()});
}

}  // namespace
}  // namespace plakor
