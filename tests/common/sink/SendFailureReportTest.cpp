/*
 * Tests the wrapper that hands datagrams to a sink and reports when a run of failures starts and
 * ends: one notice with the errno text when sending starts to fail, and one line when it works
 * again. It can also keep the current failure in a SendFailureState for another thread to read,
 * empty while sends succeed.
 */
#include "common/sink/SendFailureReport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace sink {
namespace {

// Fails while `failing` is set, as a socket does: -1 with errno.
struct SwitchableSink final : DatagramSink {
  int SendDatagram(std::span<const std::uint8_t> datagram) override {
    if (!failing) return static_cast<int>(datagram.size());
    errno = ENETUNREACH;
    return -1;
  }
  bool failing = false;
};

struct Recorder final : platform::LineSink {
  void AddLine(std::string_view line) override { lines.push_back("line: " + std::string(line)); }
  void AddNotice(std::string_view line) override { lines.push_back("notice: " + std::string(line)); }
  std::vector<std::string> lines;
};

TEST(SendFailureReportTest, NamesTheFailureOnceWithTheReasonAndTheRecovery) {
  SwitchableSink socket;
  Recorder status;
  // The destination text is used as given inside every message.
  SendFailureReport report(socket, "224.1.1.1:10001", status);
  const std::uint8_t packet[188] = {0x47};
  EXPECT_EQ(report.SendDatagram(packet), 188);
  socket.failing = true;
  // Five failures in a row still give only the one notice.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(report.SendDatagram(packet), -1);
  socket.failing = false;
  EXPECT_EQ(report.SendDatagram(packet), 188);
  EXPECT_EQ(status.lines,
            (std::vector<std::string>{
                "notice: Sending to 224.1.1.1:10001 fails: Network is unreachable; sending goes on",
                "line: Sending to 224.1.1.1:10001 works again"}));
}

TEST(SendFailureReportTest, TheStateFollowsTheFailureForAnotherThreadToRead) {
  SwitchableSink socket;
  SendFailureState state;
  // NoLines discards status lines, so only the state is looked at here.
  SendFailureReport report(socket, "224.1.1.1:10001", platform::NoLines(), &state);
  const std::uint8_t packet[188] = {0x47};
  const std::span<const std::uint8_t> one(packet);
  const std::span<const std::uint8_t> batch[] = {one, one};
  struct Step {
    bool failing;
    bool batched;
    std::string state;
  };
  // Each step sets the sink, sends once or as a batch of two, then checks the state: a failure
  // sets the text, batches included, and the next success clears it.
  const Step steps[] = {
      {false, false, ""},
      {true, false, "Nothing reaches 224.1.1.1:10001: Network is unreachable"},
      {true, true, "Nothing reaches 224.1.1.1:10001: Network is unreachable"},
      {false, true, ""},
      {true, true, "Nothing reaches 224.1.1.1:10001: Network is unreachable"},
      {false, false, ""},
  };
  for (const Step& step : steps) {
    socket.failing = step.failing;
    if (step.batched) {
      report.SendDatagrams(batch);
    } else {
      report.SendDatagram(one);
    }
    EXPECT_EQ(state.Current(), step.state);
  }
}

}  // namespace
}  // namespace sink
