#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "tests/tidewell/TestSupport.h"
#include "tools/stb-monitor/stbmon/ChannelSection.h"
#include "tests/support/GroupReceiver.h"
#include "tests/support/TsSections.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaitUntil.h"
#include "common/sink/Ipv4Address.h"
#include "tests/support/RecordingSink.h"
#include "common/sink/UdpDatagramSink.h"
#include "tidewell/BroadcastLoop.h"
#include "tidewell/GroupSocket.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/SectionPacketizer.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using test::MakeEntry;

constexpr auto kHangBound = 2s;  // only to catch a hang
constexpr BroadcastOptions kNoPause{.packetPause = 0ms};

class FailingSink : public sink::DatagramSink {
 public:
  int SendDatagram(std::span<const std::uint8_t>) override { return -1; }
};

class BroadcastLoopTest : public testing::Test {
 protected:
  // Fills the table as the window does at start: one change, which raises
  // the update request.
  void Fill(std::uint8_t version, const std::vector<ChannelEntry>& entries) {
    table.Change([&](ChannelList& list) {
      list.version = version;
      list.orderByNumber = false;
      for (const ChannelEntry& e : entries) list.Append(e);
    });
  }

  std::vector<std::vector<std::uint8_t>> Sent() const { return sink.Datagrams(); }

  ChannelTable table;
  sink::RecordingSink sink;
  test::FixedClock clock{test::kExampleTime};
  testsupport::LineRecorder log;
  BroadcastLoop* loop_ = nullptr;
};

std::vector<ChannelEntry> Channels(int count, std::size_t nameBytes) {
  std::vector<ChannelEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back(MakeEntry(i + 1, std::string(nameBytes, 'n')));
  return entries;
}

std::uint8_t SentVersionByte(const std::vector<std::uint8_t>& firstPacket) {
  return firstPacket[5 + 5];
}

TEST_F(BroadcastLoopTest, VersionAdvancesBeforeTheBuildThatFollowsTheRequest) {
  Fill(5, {MakeEntry(101, "News")});
  BroadcastLoop loop(table, sink, clock, log, kNoPause);
  for (int cycle = 0; cycle < 2; ++cycle) loop.RunCycle();
  table.RaiseUpdateRequest();  // "Force Update"
  for (int cycle = 0; cycle < 2; ++cycle) loop.RunCycle();

  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "play list:update,section(06):1,0,len:45,sent:0,\r\n",
                             "play list:update,section(06):1,1,len:45,sent:188,\r\n",
                             "play list:update,section(07):1,2,len:45,sent:188,\r\n",
                             "play list:update,section(07):1,3,len:45,sent:188,\r\n",
                         }));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  // Every build after a request already carries the new version: no
  // version goes out with two contents.
  EXPECT_EQ(SentVersionByte(sent[0]), 0x41 | (6 << 1));
  EXPECT_EQ(SentVersionByte(sent[1]), 0x41 | (6 << 1));
  EXPECT_EQ(SentVersionByte(sent[2]), 0x41 | (7 << 1));
  EXPECT_EQ(SentVersionByte(sent[3]), 0x41 | (7 << 1));
}

// Decoded as a box does, every version on the air carries one content: the
// boxes may put a table together from sections of different cycles.
TEST_F(BroadcastLoopTest, NoVersionOnTheAirCarriesTwoContents) {
  Fill(0, Channels(60, 20));  // three sections
  BroadcastLoop loop(table, sink, clock, log, kNoPause);  // the least period, 10 ms
  loop.Start();
  constexpr int kChanges = 20;  // fewer than 32: each version is used once
  for (int change = 0; change < kChanges; ++change) {
    const std::size_t before = Sent().size();
    // About two sections (six packets each) between two changes.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Sent().size() >= before + 12; }, kHangBound));
    table.Change([change](ChannelList& list) {
      // Alternately grows the table and renames its first channel.
      if (change % 2 == 0)
        list.Append(MakeEntry(1000 + change, "new"));
      else
        list.Replace(0, MakeEntry(1, "renamed" + std::to_string(change)));
    });
  }
  const std::size_t before = Sent().size();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Sent().size() >= before + 12; }, kHangBound));
  loop.Stop();

  std::vector<std::uint8_t> stream;
  for (const auto& datagram : Sent()) stream.insert(stream.end(), datagram.begin(), datagram.end());
  // (version, section number) -> the channels it carried the first time.
  std::map<std::pair<int, int>, std::vector<std::string>> seen;
  std::map<int, int> lastSection;
  std::size_t sections = 0;
  for (const testsupport::SplitSection& split : testsupport::SectionsOf(stream)) {
    const stbmon::ChannelSection parsed = stbmon::ParseChannelSection(split.bytes);
    ASSERT_TRUE(parsed.problems.empty());
    std::vector<std::string> channels;
    for (const stbmon::ChannelEntry& channel : parsed.channels)
      channels.push_back(std::to_string(channel.programNumber) + ":" +
                         std::string(channel.name.begin(), channel.name.end()));
    const auto [at, first] = seen.try_emplace({parsed.version, parsed.sectionNumber}, channels);
    EXPECT_EQ(at->second, channels) << "version " << int(parsed.version) << " section "
                                    << int(parsed.sectionNumber) << " carried two contents";
    const auto [last, firstOfVersion] =
        lastSection.try_emplace(parsed.version, parsed.lastSectionNumber);
    EXPECT_EQ(last->second, parsed.lastSectionNumber) << "version " << int(parsed.version);
    ++sections;
  }
  EXPECT_GE(sections, static_cast<std::size_t>(2 * kChanges));
  EXPECT_GE(lastSection.size(), static_cast<std::size_t>(kChanges));  // every change got a version
}

TEST_F(BroadcastLoopTest, EveryUpdateRequestWakesTheLoop) {
  Fill(0, {MakeEntry(1, "One")});
  table.Change([](ChannelList& list) { list.sendPeriodMs = 4'294'967'295u; });
  EXPECT_EQ(table.SendPeriodMs(), kMaxSendPeriodMs);  // the air never stops for 49 days
  BroadcastLoop loop(table, sink, clock, log, kNoPause);
  loop.Start();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Sent().size() >= 1; }, kHangBound));
  // The loop now waits a minute; a change (Add) and a Force Update each
  // send at once with the new version.
  table.Change([](ChannelList& list) { list.Append(MakeEntry(2, "Two")); });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Sent().size() >= 2; }, kHangBound));
  table.RaiseUpdateRequest();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Sent().size() >= 3; }, kHangBound));
  loop.Stop();
  const auto sent = Sent();
  EXPECT_EQ(SentVersionByte(sent[0]), 0x41 | (1 << 1));
  EXPECT_EQ(SentVersionByte(sent[1]), 0x41 | (2 << 1));
  EXPECT_EQ(SentVersionByte(sent[2]), 0x41 | (3 << 1));
}

TEST_F(BroadcastLoopTest, StatusSaysWhatIsOnTheAir) {
  EXPECT_EQ(OnAirText({}), "On air: nothing sent yet");
  Fill(4, Channels(299, 8));  // six full sections carry 240
  BroadcastLoop loop(table, sink, clock, log, kNoPause);
  loop.RunCycle();
  const OnAirStatus status = loop.Status();
  EXPECT_TRUE(status.sent);
  EXPECT_EQ(status.channelsSent, 240u);
  EXPECT_EQ(status.channelCount, 299u);
  EXPECT_EQ(ChannelsThatFit(table.Snapshot().Entries()), 240u);
  EXPECT_EQ(OnAirText(status), "On air: version 5, 6 sections, 240 of 299 channels, sent 03:17:20");
}

TEST_F(BroadcastLoopTest, SectionsInTurnWithTheCounterRunningOn) {
  Fill(0, Channels(60, 20));  // 1023, 1023 and 246 bytes: 6, 6 and 2 packets
  table.TakeUpdateRequest();  // the same version in every build
  BroadcastLoop loop(table, sink, clock, log, kNoPause);
  constexpr int kCycles = 7;
  for (int cycle = 0; cycle < kCycles; ++cycle) loop.RunCycle();

  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 6u + 6 + 2 + 6 + 6 + 2 + 6);
  std::vector<int> sectionOrder;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(sent[i].size(), ts::kPacketBytes);
    EXPECT_EQ(sent[i][0], 0x47);
    EXPECT_EQ(sent[i][2], 0x10);
    EXPECT_EQ(sent[i][3], 0x10 | (i % 16)) << "packet " << i;
    if (sent[i][1] == 0x40)
      sectionOrder.push_back(sent[i][5 + 6]);
    else
      EXPECT_EQ(sent[i][1], 0x00);
  }
  EXPECT_EQ(sectionOrder, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));

  // The first section went out exactly as the framing cuts it.
  ts::ContinuityCounter counter;
  const auto expected = ts::SplitSectionIntoPackets(loop.Buffers()[0], kChannelPid, counter);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(std::equal(expected[i].begin(), expected[i].end(), sent[i].begin()))
        << "packet " << i;

  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCycles));
  EXPECT_EQ(lines[1], "play list:update,section(00):3,1,len:2292,sent:1128,\r\n");
  EXPECT_EQ(lines[3], "play list:update,section(00):3,3,len:2292,sent:376,\r\n");
}

TEST_F(BroadcastLoopTest, EmptyTableSendsOneShortPacket) {
  Fill(0, {});
  BroadcastLoop loop(table, sink, clock, log, kNoPause);
  loop.RunCycle();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][4], 0x00);  // pointer field
  const std::vector<std::uint8_t> section(sent[0].begin() + 5, sent[0].begin() + 5 + 24);
  EXPECT_EQ(ts::ComputeCrc32Mpeg2(section), 0u);
  EXPECT_TRUE(
      std::all_of(sent[0].begin() + 29, sent[0].end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(BroadcastLoopTest, FailedSendsShowAsNegativeSent) {
  Fill(0, Channels(8, 4));  // 192 bytes: two packets
  FailingSink dead;
  BroadcastLoop loop(table, dead, clock, log, kNoPause);
  loop.RunCycle();
  loop.RunCycle();
  EXPECT_EQ(log.Lines().back(), "play list:update,section(01):1,1,len:192,sent:-2,\r\n");
}

TEST_F(BroadcastLoopTest, ChannelsLeftOutAreLoggedOnce) {
  Fill(0, Channels(300, 20));
  BroadcastLoop loop(table, sink, clock, log, kNoPause);
  loop.RunCycle();
  loop.RunCycle();
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "channels not sent:138 (six sections are full)\r\n");
}

TEST_F(BroadcastLoopTest, WakeCutsTheWaitAndStopReturnsPromptly) {
  Fill(0, {MakeEntry(1, "One")});
  table.Change([](ChannelList& list) { list.sendPeriodMs = 3'600'000; });
  std::atomic<bool> interrupted = false;
  BroadcastLoop loop(table, sink, clock, log);
  loop.Start([&] { interrupted = true; });
  ASSERT_TRUE(log.WaitForLines(1, kHangBound));
  loop.Wake();
  ASSERT_TRUE(log.WaitForLines(2, kHangBound));
  loop.Stop();  // in an hour-long wait: must return at once
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(log.Lines().size(), 2u);
  loop.Stop();
}

TEST_F(BroadcastLoopTest, StopEndsThePacketPause) {
  Fill(0, Channels(8, 4));  // two packets, with an hour's pause after the first
  BroadcastLoop loop(table, sink, clock, log,
                     BroadcastOptions{.packetPause = std::chrono::hours(1)});
  loop.Start();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !Sent().empty(); }, 2s));
  ASSERT_EQ(Sent().size(), 1u);
  loop.Stop();
  EXPECT_EQ(Sent().size(), 1u);
}

// A sink on the fake timer: notes when each send starts and returns. A send
// may take longer (a stalled machine) and may run a hook.
class TimedSink : public sink::DatagramSink {
 public:
  struct Send {
    double start;
    double end;
  };
  explicit TimedSink(testsupport::FakeStoppableWait& timer) : timer_(timer) {}
  int SendDatagram(std::span<const std::uint8_t> datagram) override {
    const double start = timer_.Ms();
    if (const auto late = lateBy.find(sends.size()); late != lateBy.end())
      timer_.Advance(late->second);
    if (onSend) onSend(sends.size());
    sends.push_back({start, timer_.Ms()});
    return static_cast<int>(datagram.size());
  }
  std::vector<double> Starts() const {
    std::vector<double> starts;
    for (const Send& s : sends) starts.push_back(s.start);
    return starts;
  }

  std::map<std::size_t, std::chrono::milliseconds> lateBy;  // by send index
  std::function<void(std::size_t)> onSend;
  std::vector<Send> sends;

 private:
  testsupport::FakeStoppableWait& timer_;
};

class PacingTest : public BroadcastLoopTest {
 protected:
  void SetPeriod(std::uint32_t ms) {
    table.Change([ms](ChannelList& list) { list.sendPeriodMs = ms; });
  }
  // Cycles as the thread runs them: a cycle, then the send-period wait.
  void RunCycles(BroadcastLoop& loop, int cycles) {
    for (int i = 0; i < cycles; ++i) {
      loop.RunCycle();
      ASSERT_FALSE(loop.WaitSendPeriod());
    }
  }
  void ExpectGapsOfAtLeast10Ms() const {
    for (std::size_t i = 1; i < timed.sends.size(); ++i)
      EXPECT_GE(timed.sends[i].start - timed.sends[i - 1].end, 10.0) << "before send " << i;
  }

  testsupport::FakeStoppableWait timer;
  TimedSink timed{timer};
  BroadcastOptions options{.wait = &timer};
};

TEST_F(PacingTest, LatePacketIsNotFollowedByABurst) {
  Fill(0, Channels(20, 4));  // 444 bytes: one section of three packets
  SetPeriod(0);  // kept at the least period, 10 ms
  timed.lateBy[1] = 15ms;  // the second send returns 15 ms late
  BroadcastLoop loop(table, timed, clock, log, options);
  RunCycles(loop, 2);
  // 10 ms from the end of each send: no catch-up after the late one.
  EXPECT_EQ(timed.Starts(), (std::vector<double>{0, 10, 35, 55, 65, 75}));
  ExpectGapsOfAtLeast10Ms();
}

TEST_F(PacingTest, HugePeriodIsBoundedToAMinute) {
  Fill(0, {MakeEntry(1, "One")});
  SetPeriod(4'294'967'295u);  // as typed into the field once
  BroadcastLoop loop(table, timed, clock, log, options);
  RunCycles(loop, 2);
  EXPECT_EQ(timed.Starts(), (std::vector<double>{0, 60'010}));
}

TEST_F(PacingTest, SendPeriodStretchesWhenLateNeverCompresses) {
  Fill(0, {MakeEntry(1, "One")});
  SetPeriod(100);
  timed.lateBy[1] = 50ms;  // the second cycle's send stalls
  BroadcastLoop loop(table, timed, clock, log, options);
  RunCycles(loop, 3);
  // Each cycle: the packet, its 10 ms gap, then the full period.
  EXPECT_EQ(timed.Starts(), (std::vector<double>{0, 110, 270}));
}

TEST_F(PacingTest, WakeCutsThePeriodButNeverThePacketGap) {
  Fill(0, Channels(8, 4));  // two packets
  SetPeriod(60'000);
  // A reload during the first send, which also shortens the period.
  timed.onSend = [&](std::size_t send) {
    if (send != 0) return;
    SetPeriod(200);
    loop_->Wake();
  };
  BroadcastLoop loop(table, timed, clock, log, options);
  loop_ = &loop;
  RunCycles(loop, 2);
  loop.RunCycle();
  EXPECT_EQ(timed.Starts(), (std::vector<double>{0, 10, 20, 30, 240, 250}));
  ExpectGapsOfAtLeast10Ms();

  // A wake before the wait ends it at once; one wake cuts one wait.
  SetPeriod(60'000);
  loop.Wake();
  const double before = timer.Ms();
  EXPECT_FALSE(loop.WaitSendPeriod());
  EXPECT_EQ(timer.Ms(), before);
  EXPECT_FALSE(loop.WaitSendPeriod());
  EXPECT_EQ(timer.Ms(), before + 60'000);
}

TEST_F(BroadcastLoopTest, StopThenStartSendsThroughAFreshSink) {
  Fill(0, {MakeEntry(1, "One")});
  table.Change([](ChannelList& list) { list.sendPeriodMs = 3'600'000; });

  // Every datagram is noted with the number of the sink that carried it.
  struct Shared {
    std::mutex mutex;
    std::vector<int> carriedBy;
    std::vector<bool> interrupted;
  } shared;
  class NumberedSink : public sink::DatagramSink {
   public:
    NumberedSink(Shared& shared, int number) : shared_(shared), number_(number) {}
    int SendDatagram(std::span<const std::uint8_t> datagram) override {
      std::lock_guard lock(shared_.mutex);
      shared_.carriedBy.push_back(number_);
      return static_cast<int>(datagram.size());
    }

   private:
    Shared& shared_;
    int number_;
  };
  auto factory = [&shared] {
    std::lock_guard lock(shared.mutex);
    const int number = static_cast<int>(shared.interrupted.size());
    shared.interrupted.push_back(false);
    return BroadcastSink{std::make_unique<NumberedSink>(shared, number), [&shared, number] {
                           std::lock_guard inner(shared.mutex);
                           shared.interrupted[number] = true;
                         }};
  };
  BroadcastLoop loop(table, factory, clock, log);
  loop.Start();
  ASSERT_TRUE(log.WaitForLines(1, kHangBound));
  loop.Stop();
  EXPECT_FALSE(loop.Running());
  loop.Start();
  ASSERT_TRUE(log.WaitForLines(2, kHangBound));
  loop.Stop();

  std::lock_guard lock(shared.mutex);
  EXPECT_EQ(shared.carriedBy, (std::vector<int>{0, 1}));
  EXPECT_EQ(shared.interrupted, (std::vector<bool>{true, true}));
  // Each run starts its own cycle count and sent figure.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "play list:update,section(01):1,0,len:44,sent:0,\r\n",
                             "play list:update,section(01):1,0,len:44,sent:0,\r\n",
                         }));
}

TEST_F(BroadcastLoopTest, OneDatagramPerPacketToTheGroup) {
  testsupport::GroupReceiver receiver("224.1.1.1", 10001);
  ASSERT_TRUE(receiver.Ready());
  sink::UdpOptions options;
  options.destination = sink::InetAddr("224.1.1.1");
  options.port = 10001;
  sink::UdpDatagramSink udp(options);
  ASSERT_EQ(udp.Setup(), sink::SocketSetup::kReady);

  Fill(0, Channels(8, 4));    // one section of two packets
  table.TakeUpdateRequest();  // the same version in every build
  BroadcastLoop loop(table, udp, clock, log, kNoPause);
  loop.RunCycle();
  loop.RunCycle();

  ts::ContinuityCounter counter;
  for (int cycle = 0; cycle < 2; ++cycle) {
    for (const ts::Packet& expected :
         ts::SplitSectionIntoPackets(loop.Buffers()[0], kChannelPid, counter)) {
      const auto got = receiver.Receive();
      ASSERT_EQ(got.size(), ts::kPacketBytes);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
    }
  }
  EXPECT_EQ(log.Lines().back(), "play list:update,section(00):1,1,len:192,sent:376,\r\n");
}

TEST_F(BroadcastLoopTest, StopThenStartBroadcastsAgainOnANewSocket) {
  testsupport::GroupReceiver receiver("224.1.1.1", 10001);
  ASSERT_TRUE(receiver.Ready());
  Fill(0, {MakeEntry(1, "One")});
  table.Change([](ChannelList& list) { list.sendPeriodMs = 3'600'000; });
  BroadcastLoop loop(table, GroupSocketFactory(sink::kAnyAddress), clock, log);
  for (int run = 0; run < 2; ++run) {
    loop.Start();
    const auto got = receiver.Receive();
    ASSERT_EQ(got.size(), ts::kPacketBytes) << "run " << run;
    EXPECT_EQ(got[3], 0x10 | run);  // the continuity counter runs on
    loop.Stop();
  }
}

// A record of what was sent that cannot be read (a link planted in its place,
// or not a record) leaves the version on the air unknown: a process that has
// sent nothing refuses to start and says why; one whose table knows what it
// sent goes by that.
TEST_F(BroadcastLoopTest, ARecordThatCannotBeReadRefusesTheFirstStart) {
  const struct {
    const char* name;
    bool link;
  } cases[] = {{"a link planted in its place", true}, {"not a record", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir("loop-record");
    const files::SentRecord record(dir.Path(), kSentRecordFormat);
    const std::string elsewhere = dir.File("elsewhere");
    testsupport::WriteFile(elsewhere, "version=3\ncontent=1\n");
    if (c.link) {
      std::filesystem::create_symlink(elsewhere, record.Path());
    } else {
      testsupport::WriteFile(record.Path(), "garbage\n");
    }
    ChannelTable fresh;
    fresh.Change([](ChannelList& list) { list.Append(MakeEntry(101, "News")); });
    BroadcastOptions options = kNoPause;
    options.sentRecord = &record;
    testsupport::LineRecorder lines;
    BroadcastLoop loop(fresh, sink, clock, lines, options);
    EXPECT_FALSE(loop.Start());
    EXPECT_FALSE(loop.Running());
    EXPECT_NE(loop.Refusal().find(record.Path()), std::string::npos);
    EXPECT_FALSE(lines.Lines().empty()) << "said where the operator looks";

    // A table that knows what this process sent goes by it.
    fresh.SetLastSent(files::SentContent{.version = 3, .print = 7});
    EXPECT_TRUE(loop.Start());
    EXPECT_TRUE(loop.Refusal().empty());
    loop.Stop();
    EXPECT_EQ(testsupport::ReadFile(elsewhere), "version=3\ncontent=1\n");
  }
}

}  // namespace
}  // namespace tidewell
