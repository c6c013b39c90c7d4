// Runs inside a private network namespace (see scripts/netns-run).
#include "common/sink/RunSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/sink/Ipv4Address.h"
#include "tests/support/GroupReceiver.h"

namespace sink {
namespace {

// The port for the tests that go through the real network socket to a GroupReceiver.
constexpr std::uint16_t kPort = 10012;

// Keeps each status line together with its kind, so a test can tell plain lines from notices.
struct Recorder final : platform::LineSink {
  void AddLine(std::string_view line) override { lines.push_back("line: " + std::string(line)); }
  void AddNotice(std::string_view line) override { lines.push_back("notice: " + std::string(line)); }
  std::vector<std::string> lines;
};

// A socket whose setup went as the row says and whose sends fail while
// `failing` is set, as a socket's do: -1 with errno.
struct FakeSocket final : DatagramSink {
  // Holds a reference to the test's flag, so the test can change the result of later sends by
  // setting that flag.
  explicit FakeSocket(const bool& failing) : failing_(failing) {}
  int SendDatagram(std::span<const std::uint8_t> datagram) override {
    if (!failing_) return static_cast<int>(datagram.size());
    errno = ENETUNREACH;
    return -1;
  }
  const bool& failing_;
};

// Each row gives the setup result and errno that the factory reports, and the lines expected after
// one good send, three failing sends and another good send.
TEST(RunSocketTest, ASetupThatFailedIsNamedOnceAndSendFailuresOnlyOnASocketThatWasMade) {
  struct Row {
    SocketSetup setup;
    int error;
    std::vector<std::string> lines;
  };
  // Three failures in a row give this single notice, and the next good send gives the line after
  // it.
  const std::string failed = "notice: Sending to 224.1.1.1:10001 fails: Network is unreachable; sending goes on";
  const std::string works = "line: Sending to 224.1.1.1:10001 works again";
  // After a failed bind, sends still go through the socket, so their failures are reported as
  // well. After a failed creation only that is named, with errno's text or "unknown reason" when
  // errno is 0.
  const Row rows[] = {
      {SocketSetup::kReady, 0, {failed, works}},
      {SocketSetup::kBindFailed, EADDRNOTAVAIL,
       {"notice: Cannot bind the sending socket to 10.9.9.9: Cannot assign requested address; the "
        "stream may leave by another interface",
        failed, works}},
      {SocketSetup::kCreateFailed, EMFILE,
       {"notice: Cannot make the sending socket: Too many open files; nothing goes out in this run"}},
      {SocketSetup::kCreateFailed, 0,
       {"notice: Cannot make the sending socket: unknown reason; nothing goes out in this run"}},
  };
  const UdpOptions options{.localAddress = InetAddr("10.9.9.9"), .destination = InetAddr("224.1.1.1"),
                           .port = 10001};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.front());
    bool failing = false;
    Recorder status;
    // The factory reports through its out-parameters and returns a fake socket in every row,
    // including those whose setup says creation failed.
    RunSocket socket(options, status, [&](const UdpOptions&, SocketSetup& setup, int& error) {
      setup = row.setup;
      error = row.error;
      return std::make_unique<FakeSocket>(failing);
    });
    EXPECT_EQ(socket.Setup(), row.setup);
    // A fake socket has no local endpoint of the network's to report.
    EXPECT_FALSE(socket.LocalEndpoint()) << "not the network's socket";
    const std::uint8_t packet[188] = {0x47};
    socket.SendDatagram(packet);
    failing = true;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(socket.SendDatagram(packet), -1);
    failing = false;
    socket.SendDatagram(packet);
    // With the fake, Interrupt adds no line.
    socket.Interrupt();  // nothing to interrupt: no effect
    EXPECT_EQ(status.lines, row.lines);
  }
}

// When the factory returns no socket at all, a single send gives -1, a batch reports 0 datagrams
// sent, and the setup notice is the only line.
TEST(RunSocketTest, NoSocketAtAllFailsEverySend) {
  Recorder status;
  RunSocket socket({.destination = InetAddr("224.1.1.1"), .port = kPort}, status,
                   [](const UdpOptions&, SocketSetup& setup, int& error) {
                     setup = SocketSetup::kCreateFailed;
                     error = EMFILE;
                     return std::unique_ptr<DatagramSink>();
                   });
  const std::uint8_t packet[188] = {0x47};
  const std::span<const std::uint8_t> one(packet);
  EXPECT_EQ(socket.SendDatagram(packet), -1);
  EXPECT_EQ(socket.SendDatagrams(std::span(&one, 1)), 0u);
  EXPECT_EQ(status.lines.size(), 1u);
}

TEST(RunSocketTest, TheNetworkSocketBoundElsewhereSendsAndAnInterruptEndsItsSends) {
  // The receiver joins the group before the send, so the datagram can be read back.
  testsupport::GroupReceiver receiver("224.1.1.1", kPort);
  Recorder status;
  RunSocket socket({.localAddress = InetAddr("192.0.2.99"), .destination = InetAddr("224.1.1.1"),
                    .port = kPort, .multicastTtl = 128},
                   status);
  EXPECT_EQ(socket.Setup(), SocketSetup::kBindFailed);
  EXPECT_EQ(status.lines, (std::vector<std::string>{
                              "notice: Cannot bind the sending socket to 192.0.2.99: Cannot assign "
                              "requested address; the stream may leave by another interface"}));
  const std::vector<std::uint8_t> datagram(188, 0x47);
  EXPECT_EQ(socket.SendDatagram(datagram), 188);
  EXPECT_EQ(receiver.Receive(), datagram);
  EXPECT_TRUE(socket.LocalEndpoint());
  // After Interrupt, every later send returns -1.
  socket.Interrupt();
  EXPECT_EQ(socket.SendDatagram(datagram), -1);
}

TEST(RunSocketTest, TheNetworkSocketNamesADestinationOutOfReach) {
  Recorder status;
  SendFailureState failures;
  // MakeUdpSocket is the real factory. Passing the state gives the "Nothing reaches" text that
  // another thread would read, which is worded apart from the notice.
  RunSocket socket({.destination = InetAddr("10.200.0.1"), .port = 10001}, status, MakeUdpSocket,
                   &failures);
  const std::vector<std::uint8_t> datagram(188, 0x47);
  EXPECT_EQ(socket.SendDatagram(datagram), -1);
  EXPECT_EQ(failures.Current(), "Nothing reaches 10.200.0.1:10001: Network is unreachable");
  EXPECT_EQ(status.lines, (std::vector<std::string>{
                              "notice: Sending to 10.200.0.1:10001 fails: Network is unreachable; "
                              "sending goes on"}));
}

}  // namespace
}  // namespace sink
