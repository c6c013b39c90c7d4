// What a box waits for, measured on a fake clock and on a capture whose
// times are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/stb-monitor/TestStreams.h"
#include "tools/stb-monitor/stbmon/ReportWriter.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tools/stb-monitor/stbmon/TimingSummary.h"

namespace stbmon {
namespace {

using test::Bytes;

constexpr std::uint16_t kAdPid = 3;
constexpr std::uint16_t kChannelPid = 0x0010;
constexpr std::int64_t kMs = 1'000'000;

// One pass of the ad stream in one-packet sections, each sent three times:
// table 1 sections 0 and 1, table 2 section 0.
std::vector<Bytes> AdPass() {
  const Bytes attributes = test::PlainAttributes();
  const Bytes a0 = test::AdSection(1, 4, 0, 1, attributes, Bytes(3072 - 3072 + 10, 1));
  const Bytes a1 = test::AdSection(1, 4, 1, 1, {}, Bytes{2});
  const Bytes b0 = test::AdSection(2, 4, 0, 0, attributes, Bytes{3});
  return {a0, a0, a0, a1, a1, a1, b0, b0, b0};
}

// The worked example's channel section with its clock set to 2026-12-14 10:00:`second`.
Bytes ChannelSectionAt(int second) {
  Bytes s = test::GoldenChannelSection();
  s.resize(s.size() - ts::kCrcBytes);
  s[12] = 26;
  s[13] = 12;
  s[14] = 14;
  s[15] = 10;
  s[16] = 0;
  s[17] = static_cast<std::uint8_t>(second);
  return test::Seal(s);
}

Bytes Packet(const Bytes& section, std::uint16_t pid, ts::ContinuityCounter& counter) {
  const auto packets = ts::SplitSectionIntoPackets(section, pid, counter);
  return Bytes(packets.at(0).begin(), packets.at(0).end());
}

TEST(TimingTest, FiguresOnAFakeClock) {
  // Ad datagrams every 100 ms, joined at the fourth datagram of a pass; a
  // channel section at 50 ms past every second.
  const auto pass = AdPass();
  ts::ContinuityCounter adCounter;
  ts::ContinuityCounter channelCounter;
  StreamMonitor monitor;
  monitor.Joined(0);
  for (int j = 0; j < 27; ++j) {
    const std::int64_t t = j * 100 * kMs;
    if (j % 10 == 1) monitor.FeedDatagram(Packet(ChannelSectionAt(0), kChannelPid, channelCounter), 0, t - 50 * kMs);
    monitor.FeedDatagram(Packet(pass[static_cast<std::size_t>(3 + j) % pass.size()], kAdPid, adCounter), 0, t);
  }
  ASSERT_EQ(monitor.Faults().FaultCount(), 0u);
  const TimingSummary s = TimingSummary::Of(monitor);
  ASSERT_TRUE(s.known);
  ASSERT_TRUE(s.adAcquisition);
  EXPECT_DOUBLE_EQ(*s.adAcquisition, 0.6);       // table 1 section 0 came sixth
  ASSERT_TRUE(s.channelAcquisition);
  EXPECT_DOUBLE_EQ(*s.channelAcquisition, 0.05);
  EXPECT_DOUBLE_EQ(*s.allAcquisition, 0.6);
  ASSERT_TRUE(s.lastPassAcquisition);
  EXPECT_DOUBLE_EQ(*s.lastPassAcquisition, 0.6);
  ASSERT_TRUE(s.passLast);
  EXPECT_DOUBLE_EQ(*s.passLast, 0.9);
  ASSERT_TRUE(s.adRepetition);  // the copies in a row are one arrival
  EXPECT_DOUBLE_EQ(s.adRepetition->min, 0.9);
  EXPECT_DOUBLE_EQ(s.adRepetition->max, 0.9);
  EXPECT_DOUBLE_EQ(s.adRepetition->mean, 0.9);
  ASSERT_TRUE(s.channelRepetition);
  EXPECT_DOUBLE_EQ(s.channelRepetition->mean, 1.0);
  ASSERT_EQ(s.tables.size(), 3u);
  EXPECT_DOUBLE_EQ(*s.tables[0].acquisition, 0.6);
  EXPECT_DOUBLE_EQ(*s.tables[1].acquisition, 0.3);
  EXPECT_EQ(s.tables[2].name, "channel table");
  EXPECT_EQ(s.PlainWords(), "a box switched on now has every ad after 0.6 s and the channel list after 0.1 s");
}

TEST(TimingTest, MissingSectionsAreSaidInPlainWords) {
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  monitor.Joined(0);
  const auto pass = AdPass();
  for (int j = 3; j < 9; ++j) monitor.FeedDatagram(Packet(pass[static_cast<std::size_t>(j)], kAdPid, counter), 0, j * 100 * kMs);
  monitor.AdvanceTiming(2000 * kMs);
  const TimingSummary s = TimingSummary::Of(monitor);
  EXPECT_FALSE(s.adAcquisition);
  EXPECT_EQ(s.missingSections, 1u);
  EXPECT_EQ(s.PlainWords(),
            "a box switched on now has not yet every ad (1 section(s) still missing after 2.0 s) and "
            "no channel list");
}

// A capture of ten datagrams a second: each second a channel section whose
// clock shows it, then one ad pass of nine datagrams.
std::vector<ts::Packet> KnownCapture() {
  const auto pass = AdPass();
  ts::ContinuityCounter adCounter;
  ts::ContinuityCounter channelCounter;
  std::vector<ts::Packet> packets;
  for (int second = 0; second < 4; ++second) {
    packets.push_back(ts::SplitSectionIntoPackets(ChannelSectionAt(second), kChannelPid, channelCounter).at(0));
    for (const Bytes& s : pass) packets.push_back(ts::SplitSectionIntoPackets(s, kAdPid, adCounter).at(0));
  }
  return packets;
}

TEST(TimingTest, CaptureTimesFromTheChannelClockOrTheGivenRate) {
  struct Row {
    const char* name;
    std::optional<double> rate;
  };
  for (const Row& row : {Row{"measured", std::nullopt}, Row{"given", 10 * 564 / 1024.0}}) {
    SCOPED_TRACE(row.name);
    StreamMonitor monitor(MonitorOptions{.fileRateKiloBytes = row.rate});
    Bytes file;
    for (const auto& p : KnownCapture()) file.insert(file.end(), p.begin(), p.end());
    monitor.FeedBytes(file);
    monitor.FinishBytes();
    ASSERT_EQ(monitor.Faults().FaultCount(), 0u);
    const TimingSummary s = TimingSummary::Of(monitor);
    ASSERT_TRUE(s.known);
    ASSERT_TRUE(s.datagramsPerSecond);
    EXPECT_DOUBLE_EQ(*s.datagramsPerSecond, 10.0);
    EXPECT_NEAR(*s.adAcquisition, 0.7, 1e-9);  // table 2 comes in the eighth datagram
    EXPECT_NEAR(*s.channelAcquisition, 0.0, 1e-9);
    EXPECT_NEAR(*s.passLast, 1.0, 1e-9);
    EXPECT_NEAR(s.adRepetition->mean, 1.0, 1e-9);
    EXPECT_NEAR(s.channelRepetition->mean, 1.0, 1e-9);
  }
}

TEST(TimingTest, ACaptureWithoutClockOrRateHasNoTimes) {
  StreamMonitor monitor;
  ts::ContinuityCounter counter;
  for (const auto& p : test::Packets(AdPass(), kAdPid, counter)) monitor.FeedFilePacket(p, 0);
  const TimingSummary s = TimingSummary::Of(monitor);
  EXPECT_FALSE(s.known);
  EXPECT_NE(s.PlainWords().find("--rate"), std::string::npos);
  auto decoder = TextDecoder::Open("GBK");
  EXPECT_NE(ReportWriter::ToText(monitor, *decoder, ReportSource{"file", "", "", "x"}).find("timing: times unknown"),
            std::string::npos);
}

}  // namespace
}  // namespace stbmon
