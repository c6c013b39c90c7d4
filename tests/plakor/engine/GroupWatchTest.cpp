#include "plakor/engine/GroupWatchSocket.h"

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

}  // namespace
}  // namespace plakor
