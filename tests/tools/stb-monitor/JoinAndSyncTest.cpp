// A probe joins running streams and reads captures with stray bytes in them:
// neither may bury the real faults under consequential ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/stb-monitor/TestStreams.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace stbmon {
namespace {

using test::Bytes;

constexpr std::uint16_t kAdPid = 3;
constexpr std::uint16_t kChannelPid = 0x0010;

// One line per fault, kind, where and message, for the failure messages of the tests below.
std::string Dump(const FaultLog& log) {
  std::string text;
  for (const Fault& f : log.Entries()) {
    text += std::string(FaultKindName(f.kind)) + " " + DescribeWhere(f) + ": " + f.message + "\n";
  }
  return text;
}

// Two passes of a two-ad stream: multi-packet sections, each sent three times.
std::vector<ts::Packet> TwoPasses() {
  // The first ad's picture is over 3072 bytes and the second under, so the two tables differ in
  // size.
  const auto ad0 = test::AdTableSections(1, 1, test::Picture(3072 + 500, 7));
  const auto ad1 = test::AdTableSections(2, 1, test::Picture(900, 8));
  std::vector<Bytes> pass = ad0;
  pass.insert(pass.end(), ad1.begin(), ad1.end());
  // The pass is repeated so a join anywhere in the first pass still leaves a whole pass after it.
  std::vector<Bytes> two = pass;
  two.insert(two.end(), pass.begin(), pass.end());
  ts::ContinuityCounter counter;
  return test::Packets(two, kAdPid, counter, 3);
}

Bytes Concatenate(const std::vector<ts::Packet>& packets) {
  Bytes bytes;
  for (const auto& p : packets) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

TEST(JoinTest, JoiningAtAnyPacketOfThePassIsNotAFault) {
  const auto packets = TwoPasses();
  // Packets are half first pass, half second; each join point from 0 up to the end of the first
  // pass is tried.
  const std::size_t firstPass = packets.size() / 2;
  for (std::size_t join = 0; join < firstPass; ++join) {
    SCOPED_TRACE("joined at packet " + std::to_string(join));
    const std::vector<ts::Packet> tail(packets.begin() + static_cast<std::ptrdiff_t>(join), packets.end());
    std::size_t skipped = 0;
    while (skipped < tail.size() && (tail[skipped][1] & 0x40) == 0) ++skipped;

    StreamMonitor monitor;
    std::int64_t now = 0;
    for (const Bytes& d : test::Datagrams(tail)) monitor.FeedDatagram(d, now++);
    EXPECT_EQ(monitor.Faults().FaultCount(), 0u) << Dump(monitor.Faults());
    const auto joined = monitor.JoinedMidSection();
    if (skipped == 0) {
      EXPECT_TRUE(joined.empty());
    } else {
      // Exactly one PID, the ad PID, may show a mid-section join.
      ASSERT_EQ(joined.size(), 1u);
      EXPECT_EQ(joined.at(kAdPid), skipped);
    }
    ASSERT_EQ(monitor.AdTables().size(), 2u);
    EXPECT_TRUE(monitor.AdTables().at(2).Complete());
    EXPECT_TRUE(monitor.AdTables().at(1).Complete());
  }
}

TEST(JoinTest, APayloadWithoutStartAfterTheJoinIsStillAFault) {
  auto packets = TwoPasses();
  // Lose the start of a section well after the first one came in.
  std::size_t lost = 20;
  while ((packets[lost][1] & 0x40) == 0) ++lost;
  // Keep the counter continuous so only the missing start speaks.
  packets.erase(packets.begin() + lost);
  for (std::size_t i = lost; i < packets.size(); ++i) {
    // Each later counter is moved back by one, modulo 16, keeping the high nibble: a byte 0x10
    // becomes 0x1F.
    packets[i][3] = static_cast<std::uint8_t>((packets[i][3] & 0xF0) | ((packets[i][3] - 1) & 0x0F));
  }
  StreamMonitor monitor;
  for (const auto& p : packets) monitor.FeedFilePacket(p, 0);
  EXPECT_EQ(monitor.Faults().CountOf(FaultKind::kOrphanPayload), 1u) << Dump(monitor.Faults());
  // A start was already seen before the loss, so the orphan payload counts as a fault and not as a
  // join.
  EXPECT_TRUE(monitor.JoinedMidSection().empty());
}

TEST(JoinTest, ChannelTableJoinedMidSectionIsCountedPerPid) {
  ts::ContinuityCounter counter;
  std::vector<Bytes> sections(3, test::GoldenChannelSection());
  // A long section so a join can land inside it.
  Bytes big = {0x40, 0xF0, 0, 0x00, 0x01, 0x47, 0x00, 0x00, 0xF0, 0x08, 0xBC, 0x06, 0x10, 0x0B,
               0x01, 0x03, 0x11, 0x14};
  big.push_back(0xF0);
  big.push_back(0x00);
  big.resize(400, 0x00);  // records of zero length are not parsed: channel loop length 0
  big[19] = 0x00;
  // The long section is sent first, so dropping packet 0 below joins inside it.
  const auto packets = test::Packets({test::Seal(big), test::GoldenChannelSection()}, kChannelPid, counter);
  ASSERT_GE(packets.size(), 3u);
  StreamMonitor monitor;
  std::int64_t now = 0;
  // Feeding from packet 1 leaves out the long section's first packet, the one with the section
  // start.
  for (std::size_t i = 1; i < packets.size(); ++i) {
    monitor.FeedDatagram(Bytes(packets[i].begin(), packets[i].end()), now++);
  }
  EXPECT_EQ(monitor.Faults().CountOf(FaultKind::kOrphanPayload), 0u) << Dump(monitor.Faults());
  // Every fed packet except the golden section's is a continuation of the long section, which
  // gives packets.size() - 2 counted per PID and no orphan fault.
  EXPECT_EQ(monitor.JoinedMidSection().at(kChannelPid), packets.size() - 2);
}

// Stray bytes in a capture: one fault, then the analysis goes on.
TEST(SyncTest, StrayBytesInACaptureAreOneFaultEach) {
  const auto packets = TwoPasses();
  const Bytes clean = Concatenate(packets);
  // The 0x47 at index 1 could be taken for a sync byte, but it is not 188 bytes from the next
  // packet.
  const Bytes stray = {0x00, 0x47, 0x12, 0x34};  // a sync byte among them, misaligned

  struct Row {
    const char* name;
    Bytes capture;
    FaultKind kind;
    std::int64_t offset;
  };
  auto inserted = [&](std::size_t at, const Bytes& what) {
    Bytes b = clean;
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), what.begin(), what.end());
    return b;
  };
  // 40 whole packets in, 7520 bytes, on a packet boundary.
  const std::size_t middle = 40 * ts::kPacketBytes;
  const std::vector<Row> rows = {
      {"four bytes at the start", inserted(0, stray), FaultKind::kSyncByte, 0},
      {"four bytes between two packets", inserted(middle, stray), FaultKind::kSyncByte,
       static_cast<std::int64_t>(middle)},
      {"a packet's worth and more of garbage", inserted(middle, Bytes(500, 0x5A)),
       FaultKind::kSyncByte, static_cast<std::int64_t>(middle)},
      {"four bytes at the end", inserted(clean.size(), stray), FaultKind::kTruncatedPacket,
       static_cast<std::int64_t>(clean.size())},
      {"garbage at the end", inserted(clean.size(), Bytes(400, 0x00)), FaultKind::kSyncByte,
       static_cast<std::int64_t>(clean.size())},
  };
  for (const Row& row : rows) {
    // One byte, a few hundred bytes and more than the whole capture at a time, so resync must work
    // across FeedBytes boundaries.
    for (std::size_t piece : {std::size_t{1}, std::size_t{100}, std::size_t{65536}}) {
      SCOPED_TRACE(std::string(row.name) + ", fed " + std::to_string(piece) + " bytes at a time");
      StreamMonitor monitor;
      for (std::size_t at = 0; at < row.capture.size(); at += piece) {
        const std::size_t n = std::min(piece, row.capture.size() - at);
        monitor.FeedBytes(std::span<const std::uint8_t>(row.capture).subspan(at, n));
      }
      // Ends the capture, so a part-packet left at the end can be judged.
      monitor.FinishBytes();
      ASSERT_EQ(monitor.Faults().FaultCount(), 1u) << Dump(monitor.Faults());
      const Fault& fault = monitor.Faults().Entries()[0];
      EXPECT_EQ(fault.kind, row.kind);
      EXPECT_EQ(fault.where.fileOffset, row.offset);
      // Stray bytes are counted in Bytes but never as packets, so the packet count equals the
      // clean stream's.
      EXPECT_EQ(monitor.Packets(), packets.size());
      EXPECT_EQ(monitor.Bytes(), row.capture.size());
      ASSERT_EQ(monitor.AdTables().size(), 2u);
      EXPECT_TRUE(monitor.AdTables().at(2).Complete());
      EXPECT_TRUE(monitor.AdTables().at(1).Complete());
    }
  }
}

TEST(SyncTest, LossSaysWhereSyncWasRegained) {
  Bytes capture = Concatenate(TwoPasses());
  // Three bytes at 188: sync is lost at 188 and regained at 188 + 3 = 191.
  capture.insert(capture.begin() + 188, {1, 2, 3});
  StreamMonitor monitor;
  monitor.FeedBytes(capture);
  monitor.FinishBytes();
  ASSERT_EQ(monitor.Faults().FaultCount(), 1u) << Dump(monitor.Faults());
  EXPECT_NE(monitor.Faults().Entries()[0].message.find("sync lost at byte offset 188"), std::string::npos);
  EXPECT_NE(monitor.Faults().Entries()[0].message.find("regained at byte offset 191, 3 byte(s) skipped"),
            std::string::npos)
      << monitor.Faults().Entries()[0].message;
}

TEST(SyncTest, DamagedPacketLosesSyncOnceAndTheRestIsRead) {
  Bytes capture = Concatenate(TwoPasses());
  // With that packet skipped, its counter value is missing too, which gives the one continuity
  // fault as well.
  capture[10 * 188] = 0x00;  // one sync byte gone: that packet is skipped
  StreamMonitor monitor;
  monitor.FeedBytes(capture);
  monitor.FinishBytes();
  EXPECT_EQ(monitor.Faults().CountOf(FaultKind::kSyncByte), 1u) << Dump(monitor.Faults());
  EXPECT_EQ(monitor.Faults().CountOf(FaultKind::kContinuity), 1u) << Dump(monitor.Faults());
  EXPECT_TRUE(monitor.AdTables().at(2).Complete());
  EXPECT_TRUE(monitor.AdTables().at(1).Complete());
}

// Datagrams that are not a whole number of packets: one fault each, and the
// packets they still hold are read.
TEST(SyncTest, RaggedDatagramsAreOneFaultEach) {
  // Datagrams of three packets each; datagram 20 is the one changed, or the new one is inserted at
  // index 20, so the fault always names index 20.
  const auto datagrams = test::Datagrams(TwoPasses());
  const std::size_t at = 20;
  ASSERT_EQ(datagrams[at].size(), 3 * ts::kPacketBytes);
  const Bytes stray = {0x47, 0x00, 0x00};

  struct Row {
    const char* name;
    std::vector<Bytes> datagrams;
  };
  auto changed = [&](auto change) {
    auto copy = datagrams;
    change(copy);
    return copy;
  };
  const std::vector<Row> rows = {
      {"stray bytes at the start",
       changed([&](auto& d) { d[at].insert(d[at].begin(), stray.begin(), stray.end()); })},
      {"stray bytes in the middle",
       changed([&](auto& d) { d[at].insert(d[at].begin() + 188, stray.begin(), stray.end()); })},
      {"stray bytes at the end", changed([&](auto& d) { d[at].insert(d[at].end(), stray.begin(), stray.end()); })},
      {"a short datagram between two", changed([&](auto& d) { d.insert(d.begin() + at, Bytes(100, 0x47)); })},
      {"an empty datagram", changed([&](auto& d) { d.insert(d.begin() + at, Bytes{}); })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StreamMonitor monitor;
    std::int64_t now = 0;
    for (const Bytes& d : row.datagrams) monitor.FeedDatagram(d, now++);
    ASSERT_EQ(monitor.Faults().FaultCount(), 1u) << Dump(monitor.Faults());
    EXPECT_EQ(monitor.Faults().Entries()[0].kind, FaultKind::kDatagramSize);
    // The index counts every datagram from 0, including the inserted short or empty one.
    EXPECT_EQ(monitor.Faults().Entries()[0].where.datagramIndex, static_cast<std::int64_t>(at));
    EXPECT_TRUE(monitor.AdTables().at(2).Complete());
    EXPECT_TRUE(monitor.AdTables().at(1).Complete());
  }
}

}  // namespace
}  // namespace stbmon
