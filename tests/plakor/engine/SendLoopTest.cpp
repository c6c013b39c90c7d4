#include <gtest/gtest.h>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/SendLoop.h"
#include "plakor/engine/StreamBuilder.h"
#include "tests/support/RecordingSink.h"

namespace plakor {
namespace {

using test::Bytes;

AdStream BuildStandard(const testsupport::TempDir& dir) {
  test::WriteStandardCatalogue(dir);
  const IniSnapshot ini = IniSnapshot::FromFile(dir.File("adv_config.ini"));
  FilePictureReader pictures(dir.Path());
  AdStream stream;
  EXPECT_EQ(BuildAdStream(ini, pictures, stream, platform::NoLines()), StreamBuildOutcome::kBuilt);
  return stream;
}

// What one pass must carry: (ad index, section number) in wire order, each three times.
std::vector<std::pair<int, int>> WireOrder(const AdStream& stream) {
  std::vector<std::pair<int, int>> order;
  for (std::size_t i = 0; i < stream.ads.size(); ++i) {
    if (!stream.ads[i].loaded) continue;
    for (int k = 0; k < stream.ads[i].SectionCount(); ++k) {
      for (int r = 0; r < kRepetitions; ++r) order.emplace_back(static_cast<int>(i), k);
    }
  }
  return order;
}

TEST(SendLoopTest, PassesCarryEverySectionThreeTimesInDatagramsOfThreePackets) {
  testsupport::TempDir dir;
  const AdStream stream = BuildStandard(dir);
  sink::RecordingSink sink;
  testsupport::LineRecorder status;
  ts::ContinuityCounter counter;
  const std::atomic<bool> stop{false};
  Pacer unpaced(nullptr, stream.settings.rate, stop);
  constexpr int kPasses = 2;
  for (int pass = 0; pass < kPasses; ++pass) {
    SendStreamPass(stream, sink, counter, unpaced, stop, status);
  }

  // Status lines: one per sent ad per pass, the empty picture included.
  const std::vector<std::string> onePass = {
      "Sending :a1.bmp ...", "Sending :" + dir.File("ro.bin") + " ...", "Sending :empty.bin ..."};
  std::vector<std::string> expectedLines;
  for (int pass = 0; pass < kPasses; ++pass) {
    expectedLines.insert(expectedLines.end(), onePass.begin(), onePass.end());
  }
  EXPECT_EQ(status.Lines(), expectedLines);

  const auto datagrams = sink.Datagrams();
  const auto packets = test::PacketsOf(datagrams);
  const auto sections = test::SectionsOf(packets);
  const auto order = WireOrder(stream);
  ASSERT_EQ(sections.size(), kPasses * order.size());
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const auto [ad, k] = order[s % order.size()];
    const auto expected = stream.ads[static_cast<std::size_t>(ad)].Section(k);
    ASSERT_EQ(sections[s].bytes, Bytes(expected.begin(), expected.end())) << "section " << s;
  }

  // The counter runs on across sections, repetitions and passes; PID 3.
  for (std::size_t i = 0; i < packets.size(); ++i) {
    ASSERT_EQ(packets[i].counter, i % 16) << "packet " << i;
    ASSERT_EQ(packets[i].pid, 3);
  }
  EXPECT_EQ(counter.Current(), packets.size() % 16);

  // Datagrams of 564 bytes, except the last of a section (188 x the rest);
  // a datagram never holds packets of two sections or repetitions.
  std::vector<std::size_t> expectedSizes;
  for (const auto& section : sections) {
    for (std::size_t left = section.packetCount; left > 0;) {
      const std::size_t n = std::min<std::size_t>(left, 3);
      expectedSizes.push_back(n * 188);
      left -= n;
    }
  }
  std::vector<std::size_t> sizes;
  for (const auto& d : datagrams) sizes.push_back(d.size());
  EXPECT_EQ(sizes, expectedSizes);
}

// A sink that notes the fake time of every datagram and can stop the pass.
class TimingSink final : public sink::DatagramSink {
 public:
  TimingSink(platform::StoppableWait& clock, std::atomic<bool>& stop, std::size_t stopAfter)
      : clock_(clock), stop_(stop), stopAfter_(stopAfter) {}
  int SendDatagram(std::span<const std::uint8_t> d) override {
    times.push_back(clock_.Now());
    if (times.size() == stopAfter_) stop_.store(true);
    return static_cast<int>(d.size());
  }
  std::vector<platform::StoppableWait::Nanos> times;

 private:
  platform::StoppableWait& clock_;
  std::atomic<bool>& stop_;
  std::size_t stopAfter_;
};

// One ad of `sections` full sections (17 packets: 6 datagrams each time).
AdStream FullSections(int sections, std::int32_t rate) {
  AdStream stream;
  stream.settings.adCount = 1;
  stream.settings.rate = rate;
  AdSlot slot;
  slot.loaded = true;
  slot.path = "p";
  slot.statusLine = SendingStatusLine(slot.path);
  std::array<std::uint8_t, kSectionBufferBytes> buffer{};
  const Bytes chunk(kChunkBytes, 0x5A);
  slot.sections = std::make_shared<AdSections>(AdSectionsOrigin{.adIndex = 1, .adCount = 1, .attributes = {}});
  for (int k = 0; k < sections; ++k) {
    const std::size_t n = BuildAdSection({}, {1, 0}, 1, k, sections - 1, chunk, buffer);
    slot.sections->Append(std::span<const std::uint8_t>(buffer).first(n));
  }
  stream.ads.push_back(std::move(slot));
  return stream;
}

TEST(PacingTest, OneSecondWindowOnAFakeClock) {
  using std::chrono::nanoseconds;
  struct Row {
    std::int32_t rate;
    std::int64_t perSecond;
  };
  const Row rows[] = {{100, 181}, {1000, 1815}, {7, 12}};
  for (const Row& row : rows) {
    SCOPED_TRACE("rate " + std::to_string(row.rate));
    testsupport::FakeStoppableWait clock;
    clock.Advance(std::chrono::seconds(5));
    const auto t0 = clock.Now();
    std::atomic<bool> stop{false};
    const std::size_t total = static_cast<std::size_t>(row.perSecond) * 4;
    TimingSink sink(clock, stop, total);
    Pacer pacer(&clock, row.rate, stop);
    ASSERT_EQ(pacer.PerSecond(), row.perSecond);
    ts::ContinuityCounter counter;
    const AdStream stream = FullSections(static_cast<int>(total / 18 + 1), row.rate);
    SendStreamPass(stream, sink, counter, pacer, stop, platform::NoLines());
    ASSERT_GE(sink.times.size(), total);

    // The first datagram leaves at once; the k-th after it when the window
    // is k / (datagrams per millisecond) old: evenly spaced, also across
    // the windows' boundaries.
    EXPECT_EQ(sink.times[0], t0);
    for (std::size_t k = 1; k < 3 * static_cast<std::size_t>(row.perSecond); ++k) {
      const std::int64_t window = static_cast<std::int64_t>(k) / row.perSecond;
      const std::int64_t inWindow = static_cast<std::int64_t>(k) % row.perSecond;
      const std::int64_t due = window * 1'000'000'000 +
                               (inWindow * 1'000'000'000 + row.perSecond - 1) / row.perSecond;
      ASSERT_EQ((sink.times[k] - t0).count(), due) << "datagram " << k;
    }
    // No one-second window ever carries more than the rate allows (up to
    // the stop, after which the repetition under way goes out unpaced).
    std::size_t first = 0;
    for (std::size_t last = 0; last < total; ++last) {
      while (sink.times[last] - sink.times[first] >= std::chrono::seconds(1)) ++first;
      ASSERT_LE(static_cast<std::int64_t>(last - first + 1), row.perSecond) << "at " << last;
    }
    // ... and the pace holds over the whole run.
    const auto span = sink.times[total - 1] - t0;
    EXPECT_GE(span, std::chrono::seconds(3));
    EXPECT_LT(span, std::chrono::seconds(5));
  }
}

TEST(PacingTest, StopEndsThePassAfterTheRepetitionUnderWay) {
  testsupport::FakeStoppableWait clock;
  std::atomic<bool> stop{false};
  TimingSink sink(clock, stop, 2);  // stop in the middle of the first repetition
  Pacer pacer(&clock, 100, stop);
  ts::ContinuityCounter counter;
  SendStreamPass(FullSections(2, 100), sink, counter, pacer, stop, platform::NoLines());
  EXPECT_EQ(sink.times.size(), 6u) << "the 17-packet repetition is finished, nothing more";
  EXPECT_EQ(sink.times.back(), sink.times[1]) << "unpaced after the stop";
}

TEST(PacingTest, RateZeroSendsOneDatagramThenWaitsForStop) {
  testsupport::FakeStoppableWait clock;
  std::atomic<bool> stop{false};
  TimingSink sink(clock, stop, 0);
  Pacer pacer(&clock, 0, stop);
  ts::ContinuityCounter counter;
  const AdStream stream = FullSections(1, 0);
  std::thread sender([&] { SendStreamPass(stream, sink, counter, pacer, stop, platform::NoLines()); });
  const bool waiting = clock.WaitForEndlessWait(std::chrono::seconds(20));
  EXPECT_TRUE(waiting) << "rate 0: the sender waits for the stop";
  if (waiting) {
    EXPECT_EQ(sink.times.size(), 1u);
  }
  stop.store(true);
  clock.Stop();
  sender.join();
  EXPECT_EQ(sink.times.size(), 6u) << "the first datagram, then the rest of its repetition unpaced";
}

// Every sleep wakes 60 us after its deadline, as a loaded machine does;
// one thread only.
class LateClock final : public platform::StoppableWait {
 public:
  static constexpr Nanos kLate = std::chrono::microseconds(60);
  Nanos Now() override { return now_; }
  bool WaitUntil(Nanos deadline, platform::WakeCuts) override {
    now_ = std::max(now_, deadline + kLate);
    return false;
  }
  void Stop() override {}
  void Wake() override {}
  void Rearm() override {}
  bool Stopped() const override { return false; }

 private:
  Nanos now_{std::chrono::seconds(3)};
};

TEST(PacingTest, LateWakeUpsAreNotLostAtPassBoundaries) {
  // A pass of 18 datagrams at 1815 a second: the rule lets pass p start at
  // p x 18 / 1815 s. Late wake-ups delay single datagrams but never the
  // passes after them.
  constexpr std::int32_t kRate = 1000;
  const std::int64_t perSecond = DatagramsPerSecond(kRate);
  const AdStream stream = FullSections(1, kRate);  // 18 datagrams a pass
  LateClock clock;
  const auto t0 = clock.Now();
  std::atomic<bool> stop{false};
  TimingSink sink(clock, stop, 0);
  Pacer pacer(&clock, kRate, stop);  // one pacer for the run
  ts::ContinuityCounter counter;
  constexpr int kPasses = 40;  // about 0.4 s: one window would do, but passes restart it
  for (int p = 0; p < kPasses; ++p) SendStreamPass(stream, sink, counter, pacer, stop, platform::NoLines());
  ASSERT_EQ(sink.times.size(), 18u * kPasses);

  const auto ruleAfter = [perSecond](std::int64_t k) {  // k-th wait of a window, from its start
    return (k * 1'000'000'000 + perSecond - 1) / perSecond;
  };
  std::int64_t passStart = 0;
  for (int p = 0; p < kPasses; ++p) {
    for (int i = 0; i < 18; ++i) {
      const std::int64_t rule = passStart + ruleAfter(i);
      const std::int64_t real = (sink.times[static_cast<std::size_t>(p * 18 + i)] - t0).count();
      ASSERT_GE(real, rule) << "pass " << p << " datagram " << i;
      ASSERT_LE(real - rule, LateClock::kLate.count()) << "pass " << p << " datagram " << i;
    }
    passStart += ruleAfter(18);
  }
}

TEST(PacingTest, LowRatesKeepSendingAndTwoAndAboveFollowTheWindow) {
  struct Row {
    std::int32_t rate;
    std::vector<std::int64_t> millis;  // when the first datagrams leave
  };
  const Row rows[] = {
      // 1 datagram a second: one per window, for ever.
      {1, {0, 1000, 2000, 3000, 4000}},
      // 3 a second: the window's first at once, then one every third of a
      // second; the next window opens at 1 s with its first at once.
      {2, {0, 333, 666, 1000, 1333, 1666, 2000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("rate " + std::to_string(row.rate));
    testsupport::FakeStoppableWait clock;
    const auto t0 = clock.Now();
    std::atomic<bool> stop{false};
    TimingSink sink(clock, stop, row.millis.size());
    Pacer pacer(&clock, row.rate, stop);
    ts::ContinuityCounter counter;
    SendStreamPass(FullSections(1, row.rate), sink, counter, pacer, stop, platform::NoLines());
    ASSERT_GE(sink.times.size(), row.millis.size());
    for (std::size_t i = 0; i < row.millis.size(); ++i) {
      EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(sink.times[i] - t0).count(),
                row.millis[i])
          << "datagram " << i;
    }
  }
}

}  // namespace
}  // namespace plakor

namespace plakor {
namespace {

// Notes each call the loop makes: how many datagrams, and when.
class CallSink final : public sink::DatagramSink {
 public:
  CallSink(testsupport::FakeStoppableWait& clock, std::atomic<bool>& stop, std::size_t stopAfter)
      : clock_(clock), stop_(stop), stopAfter_(stopAfter) {}
  int SendDatagram(std::span<const std::uint8_t> d) override {
    Note(1);
    return static_cast<int>(d.size());
  }
  std::size_t SendDatagrams(std::span<const std::span<const std::uint8_t>> d) override {
    Note(d.size());
    return d.size();
  }
  struct Call {
    std::size_t datagrams;
    platform::StoppableWait::Nanos at;
  };
  std::vector<Call> calls;
  std::size_t datagrams = 0;

 private:
  void Note(std::size_t n) {
    calls.push_back({n, clock_.Now()});
    datagrams += n;
    // The first send takes 100 ms: the sender falls behind by 18 datagrams.
    if (calls.size() == 1) clock_.Advance(std::chrono::milliseconds(100));
    if (datagrams >= stopAfter_) stop_.store(true);
  }
  testsupport::FakeStoppableWait& clock_;
  std::atomic<bool>& stop_;
  std::size_t stopAfter_;
};

TEST(PacingTest, DatagramsDueAtOnceGoInOneCallAndThePaceStaysTheRules) {
  testsupport::FakeStoppableWait clock;
  std::atomic<bool> stop{false};
  CallSink sink(clock, stop, 120);
  Pacer pacer(&clock, 100, stop);  // 181 datagrams a second
  ts::ContinuityCounter counter;
  SendStreamPass(FullSections(10, 100), sink, counter, pacer, stop, platform::NoLines());
  ASSERT_GE(sink.calls.size(), 3u);
  EXPECT_EQ(sink.calls[0].datagrams, 1u) << "the first leaves alone, at once";
  // Behind by 100 ms: the 18 datagrams (19 due, less the one sent) go out
  // together, at most kMaxDatagramsPerCall to a call.
  EXPECT_EQ(sink.calls[1].datagrams, kMaxDatagramsPerCall);
  EXPECT_EQ(sink.calls[1].at, sink.calls[0].at + std::chrono::milliseconds(100));
  std::size_t caughtUp = 2;
  while (caughtUp < sink.calls.size() && sink.calls[caughtUp].at == sink.calls[1].at) ++caughtUp;
  // Back on the rule's pace: one datagram a call, and never more in a
  // second than the rate allows.
  for (std::size_t i = caughtUp + 1; i + 1 < sink.calls.size(); ++i) {
    EXPECT_EQ(sink.calls[i].datagrams, 1u) << "call " << i;
  }
  const auto elapsed = sink.calls.back().at - sink.calls.front().at;
  EXPECT_LT(static_cast<double>(sink.datagrams - 1), 181.0 * std::chrono::duration<double>(elapsed).count() + 1);
}

}  // namespace
}  // namespace plakor
