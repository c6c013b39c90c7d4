// What a set-top box makes of Tidewell's output: the dump file and a live
// capture of the group go through the monitor's checks in-process.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <vector>

#include "tests/tidewell/TestSupport.h"
#include "common/sink/Ipv4Address.h"
#include "tools/stb-monitor/stbmon/MulticastReceiver.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tools/stb-monitor/stbmon/TsFileReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/GroupSocket.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::RunToEnd;
using testsupport::TempDir;

const std::string kProgram = TIDEWELL_BINARY;
constexpr auto kCaptureBound = 10s;  // only to catch a hang
constexpr int kPassesToCapture = 3;
constexpr int kMaxDatagrams = 2000;

// Three sections: 58 channels with 20-byte names, one GBK name, one HD.
ChannelList Fixture() {
  ChannelList list;
  list.orderByNumber = false;
  list.version = 30;  // 31 on the air from the first section sent
  for (int i = 0; i < 58; ++i)
    list.Append(test::MakeEntry(100 + i, std::string(20, static_cast<char>('a' + i % 26)),
                                "239.1.1." + std::to_string(i + 1), 5000 + i));
  ChannelEntry gbk =
      test::MakeEntry(7, "\xBA\xFE\xC4\xCF\xCE\xC0\xCA\xD3", "224.001.001.001", 1234);
  gbk.hd = 1;
  list.Append(gbk);
  return list;
}

std::string Describe(const stbmon::FaultLog& faults) {
  std::string text;
  for (const stbmon::Fault& f : faults.Entries())
    text += stbmon::DescribeWhere(f) + ": " + f.message + "\n";
  return text;
}

void ExpectTheFixture(const stbmon::StreamMonitor& monitor) {
  EXPECT_EQ(monitor.Faults().FaultCount(), 0u) << Describe(monitor.Faults());
  EXPECT_EQ(monitor.BadSections(), 0u);
  ASSERT_TRUE(monitor.Channels().has_value());
  const stbmon::ChannelTable& table = *monitor.Channels();
  EXPECT_EQ(table.SectionCount(), 3);
  EXPECT_TRUE(table.MissingSections().empty());
  const auto channels = table.Channels();
  ASSERT_EQ(channels.size(), 59u);
  EXPECT_EQ(channels[0].programNumber, 100);
  EXPECT_EQ(channels[0].port, 5000);
  EXPECT_EQ(channels[0].address, (std::array<std::uint8_t, 4>{239, 1, 1, 1}));
  const stbmon::ChannelEntry& gbk = channels.back();
  EXPECT_EQ(std::string(gbk.name.begin(), gbk.name.end()), "\xBA\xFE\xC4\xCF\xCE\xC0\xCA\xD3");
  EXPECT_EQ(gbk.address, (std::array<std::uint8_t, 4>{224, 1, 1, 1}));
  EXPECT_EQ(gbk.hd, 1);
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(MonitorCheckTest, DumpHasNoFaults) {
  TempDir dir;
  ASSERT_EQ(SaveChannelList(dir.File("config.txt"), Fixture()), SaveResult::kSaved);
  const std::string dump = dir.File("out.ts");
  ASSERT_EQ(RunToEnd(kProgram, {"--dump-ts", dump, "--data-dir", dir.Path()}), 0);

  stbmon::TsFileReader reader;
  ASSERT_EQ(reader.Open(dump), "");
  stbmon::StreamMonitor monitor;
  ts::Packet packet{};
  for (;;) {
    const stbmon::ReadResult result = reader.Next(packet);
    if (result.status != stbmon::ReadStatus::kPacket) {
      EXPECT_EQ(result.status, stbmon::ReadStatus::kEnd);
      break;
    }
    monitor.FeedFilePacket(packet, result.offset);
  }
  ExpectTheFixture(monitor);
  EXPECT_EQ(monitor.Sections(), 3u);
  EXPECT_EQ(monitor.Channels()->version, 30);
}

// Captures `sections` sections of a headless run on `dir` into `monitor`,
// joined before the sender starts, so the capture begins with a section.
void CaptureRun(const TempDir& dir, stbmon::StreamMonitor& monitor, std::size_t sections) {
  stbmon::MulticastReceiver receiver;
  ASSERT_EQ(receiver.Open(sink::InetAddr(kGroupAddress), kGroupPort, sink::InetAddr("127.0.0.1")),
            "");
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(child.Started());
  const std::size_t until = monitor.Sections() + sections;
  std::vector<std::uint8_t> buffer(stbmon::MulticastReceiver::kMaxDatagramBytes);
  const auto deadline = std::chrono::steady_clock::now() + kCaptureBound;
  for (int i = 0; i < kMaxDatagrams && std::chrono::steady_clock::now() < deadline; ++i) {
    const stbmon::ReceiveResult result = receiver.Receive(buffer, 1000);
    if (result.status != stbmon::ReceiveStatus::kDatagram) continue;
    monitor.FeedDatagram(std::span<const std::uint8_t>(buffer.data(), result.size), NowMs());
    if (monitor.Sections() >= until) break;
  }
  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(kCaptureBound), 0);
  EXPECT_EQ(child.Err(), "");
  EXPECT_GE(monitor.Sections(), until);
}

TEST(MonitorCheckTest, LiveBroadcastHasNoFaults) {
  TempDir dir;
  ChannelList list = Fixture();
  list.sendPeriodMs = kMinSendPeriodMs;  // the passes come quickly
  ASSERT_EQ(SaveChannelList(dir.File("config.txt"), list), SaveResult::kSaved);

  stbmon::StreamMonitor monitor;
  monitor.StartClock(NowMs());
  ASSERT_NO_FATAL_FAILURE(CaptureRun(dir, monitor, 3u * kPassesToCapture));
  ExpectTheFixture(monitor);
  // The load asked for the next version: 31 from the first section on.
  EXPECT_EQ(monitor.Channels()->version, 31);
}

TEST(MonitorCheckTest, ARestartOnAnEditedFileSendsANewVersion) {
  TempDir dir;
  ChannelList list;
  list.sendPeriodMs = kMinSendPeriodMs;
  list.version = 3;
  for (int i = 0; i < 6; ++i)
    list.Append(test::MakeEntry(301 + i, "ch", "224.1.3." + std::to_string(i + 1)));
  ASSERT_EQ(SaveChannelList(dir.File("config.txt"), list), SaveResult::kSaved);

  // One monitor sees both runs, as a box that stays on.
  stbmon::StreamMonitor monitor;
  monitor.StartClock(NowMs());
  CaptureRun(dir, monitor, 3);
  ASSERT_TRUE(monitor.Channels().has_value());
  EXPECT_EQ(monitor.Channels()->version, 4);
  EXPECT_EQ(monitor.Channels()->Channels().size(), 6u);

  // Edited while the sender is stopped, its version line as it was.
  list.Append(test::MakeEntry(307, "ch", "224.1.3.7"));
  ASSERT_EQ(SaveChannelList(dir.File("config.txt"), list), SaveResult::kSaved);
  CaptureRun(dir, monitor, 3);
  EXPECT_EQ(monitor.Channels()->version, 5);
  EXPECT_EQ(monitor.Channels()->Channels().size(), 7u);

  // Restarted unchanged, the content goes on under its version.
  CaptureRun(dir, monitor, 3);
  EXPECT_EQ(monitor.Channels()->version, 5);
  EXPECT_EQ(monitor.Channels()->Channels().size(), 7u);
  // A new process starts its continuity counter afresh; nothing else is wrong.
  for (const stbmon::Fault& f : monitor.Faults().Entries())
    EXPECT_NE(f.message.find("continuity_counter"), std::string::npos) << f.message;
  EXPECT_EQ(monitor.Faults().FaultCount(), 2u) << Describe(monitor.Faults());
}

}  // namespace
}  // namespace tidewell
