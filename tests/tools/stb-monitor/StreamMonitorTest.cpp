/*
 * Checks StreamMonitor. It takes UDP datagrams or file packets, follows continuity per PID, and
 * reassembles sections. It decodes ad tables on PID 3 and the channel table on PID 0x10, and logs
 * faults and warnings with the table, section and stream position they belong to. Golden sections
 * must decode field by field without faults. A parameterised set of damages to one 21-packet base
 * stream pins every resulting fault in order. Further tests cover datagram and section rules, file
 * input with offsets, an unknown PID, timing of a pass of the ad stream, text decoding warnings
 * and an empty capture.
 */
#include "tools/stb-monitor/stbmon/StreamMonitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/tools/stb-monitor/TestStreams.h"

namespace stbmon {
namespace {

using test::Bytes;

// The PIDs the monitor decodes as the ad stream and the channel table.
constexpr std::uint16_t kAdPid = 3;
constexpr std::uint16_t kChannelPid = 0x0010;

void FeedAll(StreamMonitor& monitor, const std::vector<Bytes>& datagrams) {
  std::int64_t now = 0;
  // Each datagram is stamped 1 ms after the one before; none of these tests depends on the times.
  for (const Bytes& d : datagrams) monitor.FeedDatagram(d, now++);
}

// Faults and warnings share one log, so this keeps only one severity. FaultCount likewise ignores
// warnings, as the golden test shows.
std::vector<FaultKind> KindsOf(const FaultLog& log, Severity severity = Severity::kFault) {
  std::vector<FaultKind> kinds;
  for (const Fault& f : log.Entries()) {
    if (f.severity == severity) kinds.push_back(f.kind);
  }
  return kinds;
}

// Printed on failure so a mismatch shows every logged entry with its position and message.
std::string Dump(const FaultLog& log) {
  std::string text;
  for (const Fault& f : log.Entries()) {
    text += std::string(FaultKindName(f.kind)) + " " + DescribeWhere(f) + ": " + f.message + "\n";
  }
  return text;
}

TEST(StreamMonitorTest, GoldenAdSectionsDecodeExactlyWithoutFaults) {
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  FeedAll(monitor, test::Datagrams(test::Packets({testsupport::kWorkedExampleAdSection,
                                                  testsupport::kWorkedExampleAdSection2},
                                                 kAdPid, counter, 3)));

  EXPECT_EQ(monitor.Faults().FaultCount(), 0u) << Dump(monitor.Faults());
  // The second example section carries 4 bytes though it is not the table's
  // last section: only a warning, the boxes would concatenate it all the same.
  ASSERT_EQ(KindsOf(monitor.Faults(), Severity::kWarning), std::vector{FaultKind::kChunkSize});
  EXPECT_EQ(monitor.Faults().Entries()[0].tableId, 1);
  EXPECT_EQ(monitor.Faults().Entries()[0].sectionNumber, 1);
  ASSERT_EQ(monitor.AdTables().size(), 2u);

  const AdTable& first = monitor.AdTables().at(0);
  EXPECT_EQ(first.version, 3);
  EXPECT_EQ(first.lastSectionNumber, 0);
  EXPECT_EQ(first.lastAdIndex, 1);
  // Three copies of one section were fed: all three count as received, and two of them as repeats.
  EXPECT_EQ(first.sectionsReceived, 3u);
  EXPECT_EQ(first.repeats, 2u);
  ASSERT_TRUE(first.Complete());
  EXPECT_EQ(first.Picture(), (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_TRUE(first.attributes);
  const AdAttributes& a = *first.attributes;
  EXPECT_EQ(a.adCount, 2);
  EXPECT_EQ(a.stbType, 2);
  EXPECT_EQ(a.pictureType, 0);
  EXPECT_EQ(a.channelPositions, (std::vector<std::uint16_t>{101, 102}));
  EXPECT_EQ(a.posX, 100);
  EXPECT_EQ(a.posY, 50);
  EXPECT_EQ(a.adType, 2);
  EXPECT_EQ(a.text1, (Bytes{0x48, 0x69}));
  // text2 is absent from the section, so it stays an empty optional.
  EXPECT_FALSE(a.text2);
  EXPECT_EQ(a.duration, 10u);
  EXPECT_EQ(a.width, 320);
  EXPECT_EQ(a.height, 240);

  const AdTable& second = monitor.AdTables().at(1);
  EXPECT_EQ(second.version, 3);
  EXPECT_EQ(second.lastSectionNumber, 2);
  EXPECT_EQ(second.SeenSections(), std::vector<int>{1});
  // lastSectionNumber 2 with only section 1 seen leaves sections 0 and 2 missing, and no
  // attributes are decoded for the table.
  EXPECT_EQ(second.MissingSections(), (std::vector<int>{0, 2}));
  EXPECT_FALSE(second.Complete());
  EXPECT_FALSE(second.attributes);
}

TEST(StreamMonitorTest, GoldenChannelSectionDecodesExactlyWithoutFaults) {
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  // Two copies of the section, each sent in a datagram of its own.
  FeedAll(monitor, test::Datagrams(test::Packets({test::GoldenChannelSection()}, kChannelPid, counter, 2), 1));

  EXPECT_EQ(monitor.Faults().FaultCount(), 0u) << Dump(monitor.Faults());
  ASSERT_TRUE(monitor.Channels());
  const ChannelTable& table = *monitor.Channels();
  EXPECT_EQ(table.version, 3);
  EXPECT_EQ(table.lastSectionNumber, 0);
  EXPECT_EQ(table.SeenSections(), std::vector<int>{0});
  EXPECT_TRUE(table.MissingSections().empty());
  EXPECT_EQ(table.sectionsReceived, 2u);
  ASSERT_TRUE(table.time);
  EXPECT_EQ(table.time->year, 16);
  EXPECT_EQ(table.time->month, 11);
  EXPECT_EQ(table.time->day, 1);
  EXPECT_EQ(table.time->hour, 3);
  EXPECT_EQ(table.time->minute, 17);
  EXPECT_EQ(table.time->second, 20);
  const auto channels = table.Channels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].programNumber, 101);
  EXPECT_EQ(channels[0].group, 1);
  EXPECT_EQ(channels[0].address, (std::array<std::uint8_t, 4>{224, 1, 1, 5}));
  EXPECT_EQ(channels[0].port, 5000);
  EXPECT_EQ(channels[0].name, (Bytes{'N', 'e', 'w', 's'}));
  EXPECT_EQ(channels[0].hd, 0);
}

// A channel table of two sections: records resume in section 1, same header,
// own time descriptor.
TEST(StreamMonitorTest, ChannelTableOfTwoSectionsListsChannelsInSectionOrder) {
  auto section = [](std::uint8_t number, std::uint16_t program, std::string_view name) {
    // Byte 5 puts version 5 above the current_next bit, and byte 7 sets last_section_number 1.
    // 0xF0 0x08 opens an eight-byte descriptor loop holding a single six-byte 0xBC descriptor.
    Bytes s = {0x40, 0xF0, 0x00, 0x00, 0x01, 0x41 | (5 << 1), number, 0x01, 0xF0, 0x08,
               0xBC, 0x06, 26, 12, 14, 5, 6, 7};
    // A channel record is program (2) + 2 (2) + length (2) + descriptor loop (11 + name), so "B"
    // gives 18.
    const std::size_t records = 17 + name.size();
    test::Put16(s, 0xF000 | records);
    test::Put16(s, program);
    test::Put16(s, 2);
    // The loop holds the 0xBB tag, its length byte and name + 9 more bytes: 4 address + 2 port + 1
    // name length + name + 2 trailing.
    test::Put16(s, 0xF000 | (name.size() + 11));
    // The address goes in as 9, 0, 0, 239 and is expected back as 239.0.0.9.
    s.insert(s.end(), {0xBB, static_cast<std::uint8_t>(name.size() + 9), 9, 0, 0, 239});
    test::Put16(s, 1234);
    s.push_back(static_cast<std::uint8_t>(name.size()));
    s.insert(s.end(), name.begin(), name.end());
    // These trailing bytes are what the test expects back as hd 1.
    s.insert(s.end(), {0x00, 0x01});
    return test::Seal(std::move(s));
  };
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  // Section 1 is fed before section 0, yet the channels must come out in section-number order.
  FeedAll(monitor, test::Datagrams(test::Packets({section(1, 7, "B"), section(0, 6, "A")},
                                                  kChannelPid, counter), 1));

  EXPECT_EQ(monitor.Faults().FaultCount(), 0u) << Dump(monitor.Faults());
  ASSERT_TRUE(monitor.Channels());
  EXPECT_EQ(monitor.Channels()->version, 5);
  const auto channels = monitor.Channels()->Channels();
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0].programNumber, 6);
  EXPECT_EQ(channels[1].programNumber, 7);
  EXPECT_EQ(channels[1].address, (std::array<std::uint8_t, 4>{239, 0, 0, 9}));
  EXPECT_EQ(channels[1].hd, 1);
}

TEST(StreamMonitorTest, PictureOfManySectionsReassemblesByteIdentical) {
  // The sizes are exactly one section, one byte over, several sections plus a remainder, and 255
  // full sections.
  for (const std::size_t size : {std::size_t{3072}, std::size_t{3073}, std::size_t{5 * 3072 + 17},
                                 std::size_t{255 * 3072}}) {
    SCOPED_TRACE(size);
    const Bytes picture = test::Picture(size, static_cast<std::uint32_t>(size));
    ts::ContinuityCounter counter;
    StreamMonitor monitor;
    FeedAll(monitor, test::Datagrams(test::Packets(test::AdTableSections(4, 9, picture, 1), kAdPid, counter)));

    EXPECT_EQ(monitor.Faults().FaultCount(), 0u) << Dump(monitor.Faults());
    ASSERT_EQ(monitor.AdTables().count(4), 1u);
    const AdTable& table = monitor.AdTables().at(4);
    // Sections hold 3072 picture bytes each, rounded up: 3073 bytes needs 2 sections.
    EXPECT_EQ(table.SectionCount(), static_cast<int>((size + 3071) / 3072));
    ASSERT_TRUE(table.Complete());
    EXPECT_EQ(table.Picture(), picture);
  }
}

// One version number carrying two contents: boxes that have the first keep
// it, so the operator must hear of it.
TEST(StreamMonitorTest, SectionRepeatedWithOtherContentInSameVersionIsAFault) {
  const Bytes attributes = test::PlainAttributes();
  const Bytes a = test::AdSection(2, 1, 0, 0, attributes, Bytes{1, 2, 3});
  const Bytes b = test::AdSection(2, 1, 0, 0, attributes, Bytes{1, 2, 4});
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  FeedAll(monitor, test::Datagrams(test::Packets({a, a, b}, kAdPid, counter)));

  EXPECT_EQ(KindsOf(monitor.Faults()), std::vector{FaultKind::kRepeatMismatch}) << Dump(monitor.Faults());
  // The latest content of the section wins, so the picture is taken from b.
  EXPECT_EQ(monitor.AdTables().at(2).Picture(), (Bytes{1, 2, 4}));
}

TEST(StreamMonitorTest, NewVersionReplacesTheTable) {
  const Bytes attributes = test::PlainAttributes();
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  FeedAll(monitor, test::Datagrams(test::Packets(
                       {test::AdSection(2, 1, 0, 1, attributes, Bytes(3072, 7)),
                        test::AdSection(2, 2, 0, 0, attributes, Bytes{9})},
                       kAdPid, counter)));

  EXPECT_EQ(monitor.Faults().FaultCount(), 0u) << Dump(monitor.Faults());
  const AdTable& table = monitor.AdTables().at(2);
  EXPECT_EQ(table.version, 2);
  EXPECT_EQ(table.previousVersion, 1);
  EXPECT_EQ(table.versionChanges, 1u);
  EXPECT_EQ(table.Picture(), Bytes{9});
}

// The stream the damage cases start from, one section per packet run:
// packet 0 table 2 section 0; packets 1-18 table 1 section 0 (18 packets);
// packet 19 table 1 section 1; packet 20 table 2 section 0 again.
std::vector<ts::Packet> DamageBaseStream() {
  // 3072 + 100 bytes splits table 1 into a full section 0 and a 100-byte section 1.
  const Bytes picture = test::Picture(3072 + 100);
  const auto table1 = test::AdTableSections(1, 0, picture);
  const Bytes table2 = test::AdSection(2, 0, 0, 0, test::PlainAttributes(), Bytes{5, 6});
  ts::ContinuityCounter counter;
  return test::Packets({table2, table1[0], table1[1], table2}, kAdPid, counter);
}

struct ExpectedFault {
  FaultKind kind;
  int tableId;
  int sectionNumber;
  // The position within all packets fed, counted from 0.
  std::int64_t packetIndex;
};

struct DamageCase {
  const char* name;
  std::function<void(std::vector<ts::Packet>&)> damage;
  std::vector<ExpectedFault> faults;  // all of them, in order
  // The sections of table 1 the monitor must report missing after the damage.
  std::vector<int> table1Missing;
};

class DamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, IsReportedWithPidTableAndSection) {
  const DamageCase& c = GetParam();
  auto packets = DamageBaseStream();
  ASSERT_EQ(packets.size(), 21u);
  c.damage(packets);
  // Only the repeat cases make the stream longer, and each extra packet is a duplicate the monitor
  // should drop.
  const std::size_t duplicates = packets.size() > 21 ? packets.size() - 21 : 0;
  StreamMonitor monitor;
  FeedAll(monitor, test::Datagrams(packets));

  const auto& entries = monitor.Faults().Entries();
  ASSERT_EQ(entries.size(), c.faults.size()) << Dump(monitor.Faults());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(Dump(monitor.Faults()));
    const ExpectedFault& e = c.faults[i];
    EXPECT_EQ(entries[i].kind, e.kind) << i;
    EXPECT_EQ(entries[i].tableId, e.tableId) << i;
    EXPECT_EQ(entries[i].sectionNumber, e.sectionNumber) << i;
    EXPECT_EQ(entries[i].where.packetIndex, e.packetIndex) << i;
    // A packet with a bad sync byte is not parsed, so its fault carries no PID (-1).
    EXPECT_EQ(entries[i].pid, e.kind == FaultKind::kSyncByte ? -1 : kAdPid) << i;
  }
  ASSERT_EQ(monitor.AdTables().count(1), 1u);
  EXPECT_EQ(monitor.AdTables().at(1).MissingSections(), c.table1Missing);
  // Duplicates are checked only for cases with no faults; a faulty repeat is logged as a fault.
  if (c.faults.empty()) {
    EXPECT_EQ(monitor.DuplicatesDropped(), duplicates);
  }
}

void Swap(std::vector<ts::Packet>& p, std::size_t a, std::size_t b) { std::swap(p[a], p[b]); }
void Drop(std::vector<ts::Packet>& p, std::size_t at) { p.erase(p.begin() + static_cast<std::ptrdiff_t>(at)); }
// Puts a copy of packet `at` right after it, `changed` bytes flipped.
void Repeat(std::vector<ts::Packet>& p, std::size_t at, bool changed = false) {
  ts::Packet copy = p[at];
  // Byte 100 lies in the payload, so the copy keeps the same continuity_counter but differs in
  // content.
  if (changed) copy[100] ^= 0x01;
  p.insert(p.begin() + static_cast<std::ptrdiff_t>(at) + 1, copy);
}

// The expected positions show where each fault is tied. A corrupt byte in packet 6 gives a CRC
// fault at packet 1, where table 1 section 0 began. A dropped packet gives the continuity fault at
// the packet where the gap shows. Dropping packet 19 moves table 2's second copy to index 19, so
// the gap is blamed on table 2 while table 1 loses section 1. A bad sync byte at 6 leaves the gap
// to show at packet 7.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamageTest,
    testing::Values(
        DamageCase{"CorruptPayloadByte", [](auto& p) { p[6][100] ^= 0x5A; },
                   {{FaultKind::kCrc, 1, 0, 1}}, {0}},
        DamageCase{"DropMiddlePacket", [](auto& p) { Drop(p, 6); },
                   {{FaultKind::kContinuity, 1, 0, 6}, {FaultKind::kSectionIncomplete, 1, 0, 6}}, {0}},
        DamageCase{"SwapTwoPackets", [](auto& p) { Swap(p, 6, 7); },
                   {{FaultKind::kContinuity, 1, 0, 6},
                    {FaultKind::kSectionIncomplete, 1, 0, 6},
                    {FaultKind::kContinuity, 1, 0, 7},
                    {FaultKind::kContinuity, 1, 0, 8}},
                   {0}},
        DamageCase{"DropWholeSection", [](auto& p) { Drop(p, 19); },
                   {{FaultKind::kContinuity, 2, 0, 19}}, {1}},
        DamageCase{"DropSectionStart", [](auto& p) { Drop(p, 1); },
                   {{FaultKind::kContinuity, -1, -1, 1}, {FaultKind::kOrphanPayload, -1, -1, 1}}, {0}},
        DamageCase{"BadSyncByte", [](auto& p) { p[6][0] = 0x46; },
                   {{FaultKind::kSyncByte, -1, -1, 6},
                    {FaultKind::kContinuity, 1, 0, 7},
                    {FaultKind::kSectionIncomplete, 1, 0, 7}},
                   {0}},
        DamageCase{"AdaptationField", [](auto& p) { p[6][3] |= 0x30; },
                   {{FaultKind::kAdaptationField, 1, 0, 6}, {FaultKind::kSectionIncomplete, 1, 0, 6}},
                   {0}},
        DamageCase{"NoStuffingAfterSection", [](auto& p) { p[19][150] = 0x00; },
                   {{FaultKind::kStuffing, 1, 1, 19}}, {}},
        // One byte-identical repeat with the same continuity_counter is an
        // allowed duplicate: dropped, and the section still comes together.
        DamageCase{"OneDuplicatePacket", [](auto& p) { Repeat(p, 6); }, {}, {}},
        DamageCase{"OneDuplicateSectionStart", [](auto& p) { Repeat(p, 1); }, {}, {}},
        DamageCase{"SecondDuplicate", [](auto& p) { Repeat(p, 6); Repeat(p, 6); },
                   {{FaultKind::kDuplicatePacket, 1, 0, 8}}, {}},
        DamageCase{"RepeatedCounterOtherContent", [](auto& p) { Repeat(p, 6, true); },
                   {{FaultKind::kDuplicatePacket, 1, 0, 7}, {FaultKind::kSectionIncomplete, 1, 0, 7}},
                   {0}},
        DamageCase{"HugeSectionLength", [](auto& p) { p[1][6] = 0xFF; p[1][7] = 0xFF; },
                   {{FaultKind::kSectionLength, 1, 0, 1}}, {0}}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(StreamMonitorTest, DatagramRulesAreChecked) {
  ts::ContinuityCounter counter;
  const auto packets = test::Packets({test::AdSection(5, 0, 0, 0, test::PlainAttributes(), Bytes(600, 1))},
                                     kAdPid, counter);  // 4 packets
  Bytes four;
  for (const auto& p : packets) four.insert(four.end(), p.begin(), p.end());
  // 200 bytes is one packet and 12 bytes of another.
  Bytes ragged(four.begin(), four.begin() + 200);

  struct Row {
    const char* name;
    Bytes datagram;
    std::vector<FaultKind> kinds;
  };
  const std::vector<Row> rows = {
      {"four packets", four, {FaultKind::kDatagramTooLarge}},
      {"200 bytes", ragged, {FaultKind::kDatagramSize}},
      {"empty", Bytes{}, {FaultKind::kDatagramSize}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StreamMonitor monitor;
    monitor.FeedDatagram(row.datagram, 0);
    EXPECT_EQ(KindsOf(monitor.Faults()), row.kinds) << Dump(monitor.Faults());
  }
}

TEST(StreamMonitorTest, SectionStartInsideADatagramIsReported) {
  ts::ContinuityCounter counter;
  const Bytes small = test::AdSection(5, 0, 0, 0, test::PlainAttributes(), Bytes{1});
  // Each small section fits one packet, so putting both in one datagram starts a section at packet
  // 1 of that datagram.
  auto packets = test::Packets({small, small}, kAdPid, counter);
  Bytes datagram;
  for (const auto& p : packets) datagram.insert(datagram.end(), p.begin(), p.end());
  StreamMonitor monitor;
  monitor.FeedDatagram(datagram, 0);
  ASSERT_EQ(KindsOf(monitor.Faults()), std::vector{FaultKind::kDatagramMixesSections}) << Dump(monitor.Faults());
  EXPECT_EQ(monitor.Faults().Entries()[0].where.datagramIndex, 0);
  EXPECT_EQ(monitor.Faults().Entries()[0].where.packetInDatagram, 1);
}

TEST(StreamMonitorTest, SectionRulesWithAGoodCrcAreChecked) {
  struct Row {
    const char* name;
    Bytes section;
    std::uint16_t pid;
    FaultKind kind;
  };
  Bytes reserved = testsupport::kWorkedExampleAdSection;
  reserved[5] = 0x47;  // reserved bits 01: the channel table's form, not the ad stream's
  Bytes channelWithAdBits = test::GoldenChannelSection();
  // 0xC7 gives the channel table the reserved bits of the ad stream's form.
  channelWithAdBits[5] = 0xC7;
  // Table 0 is expected to carry the ad count, which this row leaves out.
  Bytes noCount = test::AdSection(0, 0, 0, 0, test::PlainAttributes(), Bytes{1});
  // Each row drops the last four bytes, the CRC, and reseals the section, so the CRC stays good
  // and only the rule under test can fire.
  const std::vector<Row> rows = {
      {"ad reserved bits", test::Seal(Bytes(reserved.begin(), reserved.end() - 4)), kAdPid,
       FaultKind::kSectionHeader},
      {"channel reserved bits", test::Seal(Bytes(channelWithAdBits.begin(), channelWithAdBits.end() - 4)),
       kChannelPid, FaultKind::kSectionHeader},
      {"table 0 without ad count", noCount, kAdPid, FaultKind::kAdElement},
      {"section_number beyond last",
       test::AdSection(3, 0, 2, 1, {}, Bytes(10, 0)), kAdPid, FaultKind::kSectionNumber},
      {"table 0x41 on the channel PID",
       [] { Bytes s = test::GoldenChannelSection(); s[0] = 0x41; return test::Seal(Bytes(s.begin(), s.end() - 4)); }(),
       kChannelPid, FaultKind::kUnexpectedTable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ts::ContinuityCounter counter;
    StreamMonitor monitor;
    FeedAll(monitor, test::Datagrams(test::Packets({row.section}, row.pid, counter)));
    EXPECT_EQ(KindsOf(monitor.Faults()), std::vector{row.kind}) << Dump(monitor.Faults());
  }
}

TEST(StreamMonitorTest, FileInputCountsOffsetsAndReportsATruncatedTail) {
  ts::ContinuityCounter counter;
  const auto packets = test::Packets({testsupport::kWorkedExampleAdSection}, kAdPid, counter, 3);
  StreamMonitor monitor;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    // File packets are numbered by byte offset: 0, 188 and 376.
    monitor.FeedFilePacket(packets[i], static_cast<std::int64_t>(i * ts::kPacketBytes));
  }
  // 100 leftover bytes at offset 564 are reported as a truncated packet at that offset, without
  // disturbing the complete table before it.
  monitor.FeedTruncatedTail(100, 3 * 188);
  ASSERT_EQ(KindsOf(monitor.Faults()), std::vector{FaultKind::kTruncatedPacket});
  EXPECT_EQ(monitor.Faults().Entries()[0].where.fileOffset, 3 * 188);
  EXPECT_EQ(monitor.Datagrams(), 0u);
  EXPECT_EQ(monitor.Packets(), 3u);
  EXPECT_TRUE(monitor.AdTables().at(0).Complete());
}

TEST(StreamMonitorTest, UnknownPidIsReportedOnce) {
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  // Three packets on PID 0x100 are counted per PID but logged as an unexpected PID only once.
  FeedAll(monitor, test::Datagrams(
                       test::Packets({testsupport::kWorkedExampleAdSection}, 0x100, counter, 3)));
  EXPECT_EQ(KindsOf(monitor.Faults()), std::vector{FaultKind::kUnexpectedPid});
  EXPECT_EQ(monitor.PacketsPerPid().at(0x100), 3u);
}

TEST(StreamMonitorTest, AdStreamPassIsTimedFromASectionComingBackAround) {
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  const auto pass = test::Datagrams(
      test::Packets({testsupport::kWorkedExampleAdSection, testsupport::kWorkedExampleAdSection2},
                    kAdPid, counter, 3));
  std::int64_t now = 1000;
  for (int round = 0; round < 3; ++round) {
    for (const Bytes& d : pass) {
      monitor.FeedDatagram(d, now);
      now += 10;  // six datagrams a pass, 60 ms
    }
  }
  // Three rounds bring the first section back twice, so two passes are timed, each 60 ms and 6
  // packets long.
  EXPECT_EQ(monitor.AdPass().Passes(), 2u);
  EXPECT_EQ(monitor.AdPass().LastMs(), 60);
  EXPECT_EQ(monitor.AdPass().LastPackets(), 6);
}

}  // namespace
}  // namespace stbmon

namespace stbmon {
namespace {

// A text the boxes would show wrongly is named with its table and field.
TEST(StreamMonitorTest, TextsThatDoNotDecodeAreWarningsNamingTableAndField) {
  const auto withText = [](std::uint8_t tableId, const Bytes& text1) {
    Bytes attributes;  // in the order a sender writes them
    // Only table 0 gets the ad-count element 0xB1.
    if (tableId == 0) test::PutElement(attributes, 0xB1, Bytes{0x00, 0x03});
    test::PutElement(attributes, 0xB2, Bytes{0x00, 0x01});
    test::PutElement(attributes, 0xA1, Bytes{0x00, 0x00});
    test::PutElement(attributes, 0xA4, Bytes{0x00, 0x04});
    test::PutElement(attributes, 0xA5, text1);
    return test::AdSection(tableId, 0, 0, 0, attributes, Bytes{1, 2}, 2);
  };
  const Bytes gbk = {0xC4, 0xE3, 0xBA, 0xC3};          // "你好" in GBK
  const Bytes utf8 = {0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD};  // "你好" in UTF-8
  const Bytes undefined = {'A', 0xFF, 'B'};            // 0xFF is no GBK byte
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  FeedAll(monitor, test::Datagrams(test::Packets(
                       {withText(0, gbk), withText(1, utf8), withText(2, undefined)}, kAdPid, counter)));
  auto decoder = TextDecoder::Open("GBK");
  ASSERT_TRUE(decoder);
  // Texts are checked only on request, against the decoder given, after the sections have been
  // fed.
  monitor.CheckTexts(*decoder);

  std::vector<Fault> entries;  // the sections are minimal: only the text warnings matter
  for (const Fault& f : monitor.Faults().Entries()) {
    if (f.kind == FaultKind::kTextEncoding) entries.push_back(f);
  }
  // The GBK text of table 0 decodes, so only tables 1 and 2 are warned about.
  ASSERT_EQ(entries.size(), 2u) << Dump(monitor.Faults());
  for (const Fault& f : entries) EXPECT_EQ(f.severity, Severity::kWarning);
  EXPECT_EQ(entries[0].tableId, 1);
  // The ad number here is table_id + 1: table 1 is ad 2 and table 2 is ad 3.
  EXPECT_TRUE(entries[0].message.starts_with("text1 of ad 2 (table_id 0x01) does not decode as GBK "
                                             "(it is UTF-8, not GBK)"))
      << entries[0].message;
  EXPECT_EQ(entries[1].tableId, 2);
  EXPECT_TRUE(entries[1].message.starts_with(
      "text1 of ad 3 (table_id 0x02) does not decode as GBK (1 byte(s) are not GBK); shown as "
      "\"A\\xFFB\""))
      << entries[1].message;

  auto utf8Decoder = TextDecoder::Open("UTF-8");
  StreamMonitor again;
  FeedAll(again, test::Datagrams(test::Packets({withText(1, utf8)}, kAdPid, counter)));
  again.CheckTexts(*utf8Decoder);
  // The same UTF-8 bytes read with a UTF-8 decoder raise no text warning.
  EXPECT_EQ(again.Faults().CountOf(FaultKind::kTextEncoding), 0u) << Dump(again.Faults());
}

TEST(StreamMonitorTest, NothingReceivedIsAFault) {
  StreamMonitor monitor;
  // A monitor that was never fed anything reports kNothingReceived.
  monitor.CheckSomethingReceived();
  EXPECT_EQ(KindsOf(monitor.Faults()), std::vector<FaultKind>{FaultKind::kNothingReceived});

  StreamMonitor fed;
  ts::ContinuityCounter counter;
  FeedAll(fed,
          test::Datagrams(test::Packets({testsupport::kWorkedExampleAdSection}, kAdPid, counter)));
  // One packet of input is enough to pass the check.
  fed.CheckSomethingReceived();
  EXPECT_EQ(fed.Faults().FaultCount(), 0u);
}

}  // namespace
}  // namespace stbmon
