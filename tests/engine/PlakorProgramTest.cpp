// Runs the built plakor program as a child process on a temporary data folder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "EngineTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace plakor {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using Clock = std::chrono::steady_clock;
using testsupport::ChildProcess;
using testsupport::kHangGuard;

// The program's path comes from the PLAKOR_BINARY macro, so the tests run whichever binary it
// names.
const std::string kProgram = PLAKOR_BINARY;

// The command line itself is tested with the other programs' in tests/cli.

TEST(PlakorProgramTest, SighupReadsTheFileAgainAndSigtermExitsZero) {
  testsupport::TempDir dir;
  test::WriteStandardCatalogue(dir, {"bitrate=1000"});
  // 500 bytes of noise saved as b.gif give the reloaded catalogue a file that exists and can be
  // read.
  test::WriteFile(dir.File("b.gif"), test::Noise(500));
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(child.WaitForLine("Start running advertise ..."));
  ASSERT_TRUE(child.WaitForLine("Sending :a1.bmp ...")) << child.Out();

  std::string ini =
      test::IniText({"[system]", "total_pic=1", "bitrate=1000", "[pic-1]", "path=b.gif"});
  test::WriteFile(dir.File("adv_config.ini"), ini);
  // SIGHUP makes the program stop its run and start a new one on the rewritten file, as the stop
  // and start lines show.
  child.Signal(SIGHUP);
  ASSERT_TRUE(child.WaitForLine("Stop running advertise ..."));
  ASSERT_TRUE(child.WaitForLine("Start running advertise ..."));
  ASSERT_TRUE(child.WaitForLine("Sending :b.gif ...")) << child.Out();

  child.Signal(SIGTERM);
  ASSERT_TRUE(child.WaitForLine("Stop running advertise ..."));
  // SIGTERM ends the run with a stop line and exit status 0.
  EXPECT_EQ(child.WaitExit(), 0);
  // The search for a1.bmp starts after the first b.gif line, so lines from the first catalogue do
  // not count.
  EXPECT_EQ(child.Out().find("Sending :a1.bmp", child.Out().find("Sending :b.gif")),
            std::string::npos)
      << "the old catalogue is gone after SIGHUP";
}

TEST(PlakorProgramTest, WithoutAFileItSaysWhyAndWaitsForSighup) {
  testsupport::TempDir dir;
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path()});
  // With no catalogue the program keeps running and explains on stderr, waiting for a SIGHUP
  // instead of exiting.
  ASSERT_TRUE(child.WaitForErr("nothing is sent: " + dir.File("adv_config.ini") +
                                  " is missing or cannot be read"))
      << child.Err();
  test::WriteStandardCatalogue(dir, {"bitrate=1000"});
  child.Signal(SIGHUP);
  ASSERT_TRUE(child.WaitForLine("Sending :a1.bmp ...")) << child.Out();
  child.Signal(SIGINT);
  EXPECT_EQ(child.WaitExit(), 0);
  // The first and last occurrence share an offset only when the message was written exactly once.
  EXPECT_EQ(child.Err().find("nothing is sent"), child.Err().rfind("nothing is sent"))
      << "said once: " << child.Err();
}

// A receiver joined to the group on lo (the test runs in its own namespace).
class GroupReceiver {
 public:
  // Binds the port on any address, then joins the group on loopback; ok_ is true only if both
  // steps succeeded.
  GroupReceiver(const char* group, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // 4 << 20 is a 4 MiB receive buffer, so a burst from the sender is held while the test is not
    // reading.
    const int buffer = 4 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    ip_mreq join{};
    join.imr_multiaddr.s_addr = ::inet_addr(group);
    join.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ok_ && ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0;
  }
  ~GroupReceiver() { ::close(fd_); }
  bool Ok() const { return ok_; }

  // Receives until `bytes` bytes came; the datagrams end to end.
  Bytes Receive(std::size_t bytes, std::vector<std::size_t>& sizes) {
    Bytes all;
    // kHangGuard bounds the wait, so a silent sender ends the loop with fewer bytes instead of
    // hanging the test.
    const auto end = Clock::now() + kHangGuard;
    std::uint8_t buffer[2048];
    while (all.size() < bytes && Clock::now() < end) {
      pollfd pfd{fd_, POLLIN, 0};
      // Polls in 100 ms steps, so the deadline is checked at least that often even when nothing
      // arrives.
      if (::poll(&pfd, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) continue;
      // Each datagram's size is kept so the caller can check how packets were grouped on the wire.
      sizes.push_back(static_cast<std::size_t>(n));
      all.insert(all.end(), buffer, buffer + n);
    }
    return all;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

TEST(PlakorProgramTest, DumpIsWhatTheNetworkCarriesInOnePass) {
  testsupport::TempDir dir;
  test::WriteStandardCatalogue(dir, {"bitrate=2000"});
  {
    // --dump-ts writes one pass of the stream to a file and exits; the scope waits for the child
    // before the file is read.
    ChildProcess dump(kProgram, {"--dump-ts", dir.File("pass.ts"), "--data-dir", dir.Path()});
    ASSERT_EQ(dump.WaitExit(), 0) << dump.Err();
  }
  const Bytes dumped = test::ReadFile(dir.File("pass.ts"));
  // 188 bytes is the transport stream packet size, so the dump must hold whole packets.
  ASSERT_EQ(dumped.size() % 188, 0u);
  ASSERT_EQ(test::SectionsOf(test::PacketsOf(dumped)).size(), (1u + 3u) * 3u);

  GroupReceiver receiver("224.1.1.1", 10001);
  ASSERT_TRUE(receiver.Ok());
  // Started only after the receiver has joined, so the first pass is on the wire from its first
  // datagram.
  ChildProcess sender(kProgram, {"--headless", "--data-dir", dir.Path(), "--adapter", "Default"});
  std::vector<std::size_t> sizes;
  Bytes received = receiver.Receive(dumped.size(), sizes);
  sender.Signal(SIGTERM);
  EXPECT_EQ(sender.WaitExit(), 0);
  // The receiver may get more than one pass; only the first dumped.size() bytes are compared.
  ASSERT_GE(received.size(), dumped.size());
  received.resize(dumped.size());
  EXPECT_TRUE(received == dumped) << "the first pass on the wire differs from the dump";
  // Each datagram holds one, two or three whole packets: 188, 376 or 564 bytes.
  for (std::size_t s : sizes) EXPECT_TRUE(s == 188 || s == 376 || s == 564) << s;
}

}  // namespace
}  // namespace plakor
