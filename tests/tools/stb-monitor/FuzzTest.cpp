// Garbage in, no crash, no hang, bounded memory: random and damaged input
// for a bounded number of rounds (fixed seed, also cut off after a few
// seconds). Run it in the sanitizer build too.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>

#include "tests/tools/stb-monitor/TestStreams.h"
#include "tools/stb-monitor/stbmon/ReportWriter.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace stbmon {
namespace {

using test::Bytes;

// The run stops at whichever comes first, this many rounds or kTimeBound; the test below then
// requires more than 1000 rounds, so a cut-off that comes too early fails instead of passing on
// almost no input.
constexpr int kRounds = 20000;
constexpr auto kTimeBound = std::chrono::seconds(4);
// The monitor is checked and replaced on rounds 399, 799 and so on, so each StreamMonitor sees at
// most 400 rounds and the bounds are checked on many short-lived monitors instead of one.
constexpr int kRoundsPerMonitor = 400;

// Every input comes from one seeded mt19937, so a seed gives the same sequence of inputs; only how
// many rounds run can change, through the time bound.
class Fuzzer {
 public:
  // Builds the pool that Mutated copies from: an ad table with a picture just over three 3072-byte
  // chunks and the two worked-example sections on PID 3, then the golden channel section on PID
  // 0x10, one packet a datagram.
  explicit Fuzzer(std::uint32_t seed) : rng_(seed) {
    ts::ContinuityCounter counter;
    const auto table = test::AdTableSections(1, 2, test::Picture(3 * 3072 + 5), 2);
    std::vector<Bytes> sections = table;
    sections.push_back(testsupport::kWorkedExampleAdSection);
    sections.push_back(testsupport::kWorkedExampleAdSection2);
    valid_ = test::Datagrams(test::Packets(sections, 3, counter, 3));
    ts::ContinuityCounter channel;
    for (auto& d : test::Datagrams(test::Packets({test::GoldenChannelSection()}, 0x10, channel), 1)) {
      valid_.push_back(std::move(d));
    }
  }

  // For n == 0 this returns 0 and builds no distribution, because the range (0, n - 1) would wrap
  // to the largest size_t.
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Below(256)); }
  Bytes Random(std::size_t size) {
    Bytes b(size);
    for (auto& x : b) x = Byte();
    return b;
  }

  // Packets that look like TS on the watched PIDs, with random everything else.
  Bytes PlausibleDatagram() {
    Bytes d = Random(ts::kPacketBytes * (1 + Below(4)));
    for (std::size_t at = 0; at < d.size(); at += ts::kPacketBytes) {
      d[at] = ts::kSyncByte;
      // Keeps only bit 0x40 (payload unit start), which clears the transport error bit and the
      // PID's high bits, so the PID is byte 2 alone: 0x03 or 0x10.
      d[at + 1] &= 0x40;  // PID high bits 0, no transport error
      d[at + 2] = Below(2) ? 0x03 : 0x10;
      // 0x10 marks a payload-only packet; the low nibble, the continuity counter, stays random.
      d[at + 3] = static_cast<std::uint8_t>(0x10 | (d[at + 3] & 0x0F));
      // Where a payload starts, byte 4 is the pointer field: 0 seven times in eight, so a section
      // begins at once, else a random offset.
      if (d[at + 1] & 0x40) d[at + 4] = Below(8) ? 0 : Byte();
    }
    return d;
  }

  Bytes Mutated() {
    Bytes d = valid_[Below(valid_.size())];
    // The four cases are evenly likely: overwrite 1 to 4 bytes, truncate to 0..size bytes, append
    // a prefix of the datagram, or flip one bit.
    switch (Below(4)) {
      case 0:
        for (std::size_t n = 1 + Below(4); n > 0; --n) d[Below(d.size())] = Byte();
        break;
      case 1:
        d.resize(Below(d.size() + 1));
        break;
      case 2:
        d.insert(d.end(), d.begin(), d.begin() + static_cast<std::ptrdiff_t>(Below(d.size())));
        break;
      default:
        d[Below(d.size())] ^= static_cast<std::uint8_t>(1u << Below(8));
        break;
    }
    return d;
  }

  // A section with a good CRC and a body of random elements, so the table
  // parsers see garbage the CRC does not catch.
  std::vector<Bytes> SectionDatagrams() {
    static constexpr std::uint8_t kTags[] = {0xB1, 0xB2, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0x91, 0xBB, 0xBC};
    // A third of the sections are channel tables (table id 0x40 on PID 0x10), the rest ad tables
    // on PID 3.
    const bool channel = Below(3) == 0;
    Bytes s = {channel ? std::uint8_t{0x40} : static_cast<std::uint8_t>(Below(8) ? Below(4) : Byte()),
               0xF0, 0, Byte(), Byte(), Byte(), static_cast<std::uint8_t>(Below(256)),
               static_cast<std::uint8_t>(Below(256))};
    // Half the time byte 5 gets its low bit set and a random 5-bit version in bits 1 to 5 instead
    // of a random byte.
    if (Below(2)) s[5] = static_cast<std::uint8_t>((channel ? 0x41 : 0xC1) | (Below(32) << 1));
    // Half the time the last section number (byte 7) is made at least the section number (byte 6),
    // so the numbering is consistent and the table code is reached.
    if (Below(2)) s[7] = static_cast<std::uint8_t>(std::max<std::size_t>(s[6], Below(256)));
    const Bytes more = Random(channel ? 12 : 6);
    s.insert(s.end(), more.begin(), more.end());
    if (channel && Below(2)) {
      // Half the channel sections get fixed bytes 8 to 11 (0xF0 0x08, then tag 0xBC of length 6)
      // in place of random ones, the same start as the hand-built channel section in the join
      // test.
      s[8] = 0xF0; s[9] = 8; s[10] = 0xBC; s[11] = 6;
    }
    // Up to 11 elements of tag, 16-bit length, value: tags come from kTags five times in six;
    // lengths are under 8 three times in four, else up to 3099; one time in eight the written
    // length is random and disagrees with the bytes that follow.
    const std::size_t elements = Below(12);
    for (std::size_t e = 0; e < elements; ++e) {
      const std::uint8_t tag = Below(6) ? kTags[Below(std::size(kTags))] : Byte();
      const std::size_t length = Below(4) ? Below(8) : Below(3100);
      s.push_back(tag);
      test::Put16(s, Below(8) ? length : Below(65536));
      const Bytes value = Random(length);
      s.insert(s.end(), value.begin(), value.end());
    }
    // The cut can land inside an element, which leaves one truncated element for the parser.
    if (s.size() > 4092) s.resize(4092);
    Bytes sealed = test::Seal(std::move(s));
    // Each PID keeps its own counter, so its continuity counter runs on from its own last packet
    // across calls and SectionDatagrams does not create continuity faults.
    ts::ContinuityCounter& counter = channel ? channelCounter_ : adCounter_;
    return test::Datagrams(test::Packets({sealed}, channel ? 0x10 : 3, counter), channel ? 1 : 3);
  }

 private:
  std::mt19937 rng_;
  std::vector<Bytes> valid_;
  ts::ContinuityCounter adCounter_;
  ts::ContinuityCounter channelCounter_;
};

// What the garbage reached, so the test notices when it stops reaching the decoders.
struct Reach {
  std::size_t adTables = 0;
  std::size_t channelTables = 0;
  // One flag per FaultKind, set once any monitor has counted that kind at least once.
  std::array<bool, kFaultKindCount> kinds{};
};

// Adds what the monitor reached to `reach`, checks the fault log and table count stay bounded, and
// renders both reports. The JSON is dumped with the replace error handler, so invalid UTF-8
// decoded from garbage text is replaced and does not throw.
void CheckBoundsAndReport(const StreamMonitor& monitor, TextDecoder& decoder, Reach& reach) {
  reach.adTables += monitor.AdTables().size();
  reach.channelTables += monitor.Channels() ? 1 : 0;
  for (int k = 0; k < kFaultKindCount; ++k) {
    reach.kinds[static_cast<std::size_t>(k)] |= monitor.Faults().CountOf(static_cast<FaultKind>(k)) > 0;
  }
  EXPECT_LE(monitor.Faults().Entries().size(), 2 * FaultLog::kMaxKept);
  EXPECT_LE(monitor.AdTables().size(), 255u);
  const ReportSource source{"udp", "224.1.1.1:10001", "0.0.0.0", ""};
  const auto doc = ReportWriter::ToJson(monitor, decoder, source);
  EXPECT_FALSE(doc.dump(-1, ' ', false, ReportWriter::Json::error_handler_t::replace).empty());
  EXPECT_FALSE(ReportWriter::ToText(monitor, decoder, source).empty());
}

TEST(FuzzTest, GarbageNeverBreaksTheMonitor) {
  Fuzzer fuzz(20240611);
  auto decoder = TextDecoder::Open("GBK");
  ASSERT_TRUE(decoder);
  const auto deadline = std::chrono::steady_clock::now() + kTimeBound;
  auto monitor = std::make_unique<StreamMonitor>();
  std::int64_t now = 0;
  int rounds = 0;
  Reach reach;
  for (; rounds < kRounds && std::chrono::steady_clock::now() < deadline; ++rounds) {
    if (rounds % kRoundsPerMonitor == kRoundsPerMonitor - 1) {
      CheckBoundsAndReport(*monitor, *decoder, reach);
      monitor = std::make_unique<StreamMonitor>();
    }
    // Time steps 0 to 49 per round and never goes back.
    now += static_cast<std::int64_t>(fuzz.Below(50));
    switch (fuzz.Below(5)) {
      case 0:
        monitor->FeedDatagram(fuzz.Random(fuzz.Below(1400)), now);
        break;
      case 1:
        monitor->FeedDatagram(fuzz.PlausibleDatagram(), now);
        break;
      case 2:
        monitor->FeedDatagram(fuzz.Mutated(), now);
        break;
      case 3:
        for (const Bytes& d : fuzz.SectionDatagrams()) monitor->FeedDatagram(d, now);
        break;
      default: {
        const Bytes p = fuzz.Below(2) ? fuzz.Random(ts::kPacketBytes) : fuzz.PlausibleDatagram();
        // Only the first 188 bytes are fed; the file offset, rounds * 188, rises with every round.
        monitor->FeedFilePacket(std::span<const std::uint8_t>(p).first<ts::kPacketBytes>(), rounds * 188);
        break;
      }
    }
    monitor->AdvanceTo(now);
  }
  // The last monitor has usually seen fewer than 400 rounds, so it is checked here.
  CheckBoundsAndReport(*monitor, *decoder, reach);
  EXPECT_GT(rounds, 1000);
  EXPECT_GT(reach.adTables, 0u);
  EXPECT_GT(reach.channelTables, 0u);
  // Each of these kinds must have been reached by at least one monitor; a generator that stops
  // producing it fails here.
  for (FaultKind kind : {FaultKind::kCrc, FaultKind::kContinuity, FaultKind::kAdElement,
                         FaultKind::kChannelRecord, FaultKind::kSectionLength, FaultKind::kDatagramSize}) {
    EXPECT_TRUE(reach.kinds[static_cast<std::size_t>(kind)]) << FaultKindName(kind);
  }
}

// Section numbers 0 to 254, each holding one 3072-byte chunk of a 255 * 3072-byte picture, arrive
// shuffled.
TEST(FuzzTest, TablesOfTwoHundredFiftyFiveSectionsInAnyOrder) {
  std::mt19937 rng(7);
  const Bytes picture = test::Picture(255 * 3072);
  auto sections = test::AdTableSections(254, 31, picture);
  ASSERT_EQ(sections.size(), 255u);
  // Seed 7 keeps the order the same from run to run.
  std::shuffle(sections.begin(), sections.end(), rng);
  ts::ContinuityCounter counter;
  StreamMonitor monitor;
  std::int64_t now = 0;
  for (const Bytes& d : test::Datagrams(test::Packets(sections, 3, counter))) monitor.FeedDatagram(d, now++);
  EXPECT_EQ(monitor.Faults().FaultCount(), 0u);
  ASSERT_TRUE(monitor.AdTables().at(254).Complete());
  // The picture must be put back together in section order, not in the order the sections arrived.
  EXPECT_EQ(monitor.AdTables().at(254).Picture(), picture);
}

}  // namespace
}  // namespace stbmon
