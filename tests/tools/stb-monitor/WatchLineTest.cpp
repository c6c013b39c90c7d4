// The --watch line: stamped, faults of the interval only, a silent stream named.
#include "tools/stb-monitor/stbmon/WatchLine.h"

#include <gtest/gtest.h>

#include "tests/tools/stb-monitor/TestStreams.h"

namespace stbmon {
namespace {

using test::Bytes;

class WatchLineTest : public testing::Test {
 protected:
  void SetUp() override {
    monitor_.StartClock(0);
    monitor_.Joined(0);
  }
  // Ten seconds of the ad section and the channel table every 100 ms from `fromMs`.
  void Send(std::int64_t fromMs) {
    for (std::int64_t ms = fromMs; ms < fromMs + 10'000; ms += 100) {
      for (const Bytes& d : test::Datagrams(test::Packets({testsupport::kWorkedExampleAdSection}, 3, counter_))) {
        monitor_.FeedDatagram(d, ms, ms * 1'000'000);
      }
      for (const Bytes& d : test::Datagrams(test::Packets({test::GoldenChannelSection()}, 0x10, channelCounter_))) {
        monitor_.FeedDatagram(d, ms, ms * 1'000'000);
      }
    }
    At(fromMs + 10'000);
  }
  void At(std::int64_t ms) {
    monitor_.AdvanceTo(ms);
    monitor_.AdvanceTiming(ms * 1'000'000);
  }

  StreamMonitor monitor_;
  ts::ContinuityCounter counter_;
  ts::ContinuityCounter channelCounter_;
  WatchLine watch_{10};
  static constexpr std::int64_t kNoon = 1'800'000'000;  // 2027-01-15T08:00:00Z
};

TEST_F(WatchLineTest, FaultsAreCountedPerIntervalAndTheLineIsStamped) {
  Send(0);
  monitor_.FeedDatagram(Bytes(100, 0), 10'000, 10'000'000'000);  // one datagram_size fault
  const std::string first = watch_.Next(monitor_, kNoon);
  EXPECT_TRUE(first.starts_with("2027-01-15T08:00:00Z ")) << first;
  EXPECT_NE(first.find("faults: datagram_size 1;"), std::string::npos) << first;
  EXPECT_NE(first.find("versions ads 3 channels "), std::string::npos) << first;
  EXPECT_EQ(watch_.LastLevel(), WatchLine::Level::kWarning);

  Send(10'000);
  const std::string second = watch_.Next(monitor_, kNoon + 10);
  EXPECT_NE(second.find("faults: none;"), std::string::npos) << second;
  EXPECT_EQ(second.find("silent"), std::string::npos) << second;
  EXPECT_EQ(watch_.LastLevel(), WatchLine::Level::kStatus);
}

TEST_F(WatchLineTest, ASilentStreamIsNamedAndItsRateFalls) {
  Send(0);
  EXPECT_EQ(watch_.Next(monitor_, kNoon).find("0.0 KB/s"), std::string::npos);
  At(50'000);
  const std::string line = watch_.Next(monitor_, kNoon + 40);
  EXPECT_NE(line.find(" 0.0 KB/s (ads 0.0)"), std::string::npos) << line;
  EXPECT_NE(line.find("ad stream silent for 40 s"), std::string::npos) << line;
  EXPECT_NE(line.find("channel table silent for 40 s"), std::string::npos) << line;
  EXPECT_EQ(watch_.LastLevel(), WatchLine::Level::kError);
}

}  // namespace
}  // namespace stbmon
