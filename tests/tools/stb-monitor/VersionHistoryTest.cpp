// Version changes of both tables, with what they changed; a version number
// that comes back with other contents is a fault.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/stb-monitor/TestStreams.h"
#include "tools/stb-monitor/stbmon/ReportWriter.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace stbmon {
namespace {

using test::Bytes;

constexpr std::uint16_t kAdPid = 3;
constexpr std::uint16_t kChannelPid = 0x0010;
// Stream times are in nanoseconds; Feeder advances its clock by kSecond / 10 for each datagram.
constexpr std::int64_t kSecond = 1'000'000'000;

// Joins the fault entries as "kind: message" lines, printed when an assertion about the fault
// count fails.
std::string Dump(const FaultLog& log) {
  std::string text;
  for (const Fault& f : log.Entries()) text += std::string(FaultKindName(f.kind)) + ": " + f.message + "\n";
  return text;
}

// One pass of ads: table_id -> one-byte picture, all in one version.
std::vector<Bytes> AdPass(std::uint8_t version, const std::map<std::uint8_t, std::uint8_t>& ads) {
  // Each ad is a single section 0 of 0 in its own table, keyed by table_id, so the map's order
  // sets the order the sections are sent in.
  std::vector<Bytes> sections;
  for (const auto& [id, content] : ads) {
    sections.push_back(test::AdSection(id, version, 0, 0, test::PlainAttributes(), Bytes{content}));
  }
  return sections;
}

struct Channel {
  std::uint16_t program;
  std::uint8_t lastOctet;
  const char* name;
};

// A channel table section of the given version and channels.
Bytes ChannelTable(std::uint8_t version, const std::vector<Channel>& channels) {
  // Same 20 header bytes as the worked example's channel section, with section_length left to
  // Seal, the loop length in bytes 18 and 19 patched below, and the version in bits 1 to 5 of byte
  // 5 (version 3 gives 0x47).
  Bytes s = {0x40, 0xF0, 0x00, 0x00, 0x01, static_cast<std::uint8_t>(0x41 | (version << 1)), 0x00, 0x00,
             0xF0, 0x08, 0xBC, 0x06, 0x10, 0x0B, 0x01, 0x03, 0x11, 0x14, 0xF0, 0x00};
  for (const Channel& c : channels) {
    const std::string name = c.name;
    const auto l = static_cast<std::uint8_t>(name.size());
    // Each record: program number, then a record loop of l + 11 bytes holding one 0xBB descriptor
    // of l + 9 bytes that begins with lastOctet; for "News" (l = 4) that is 0x0F and 0x0D, as in
    // the worked example.
    Bytes r = {static_cast<std::uint8_t>(c.program >> 8), static_cast<std::uint8_t>(c.program), 0x00, 0x01,
               static_cast<std::uint8_t>(0xF0), static_cast<std::uint8_t>(l + 11), 0xBB,
               static_cast<std::uint8_t>(l + 9), c.lastOctet, 0x01, 0x01, 0xE0, 0x13, 0x88, l};
    r.insert(r.end(), name.begin(), name.end());
    r.push_back(0x00);
    r.push_back(0x00);
    s.insert(s.end(), r.begin(), r.end());
  }
  // The loop length counts every record byte after the header and goes into 12 bits under 0xF; one
  // "News" record is 21 bytes, giving F0 15.
  const std::size_t loop = s.size() - 20;
  s[18] = static_cast<std::uint8_t>(0xF0 | (loop >> 8));
  s[19] = static_cast<std::uint8_t>(loop);
  return test::Seal(s);
}

// Keeps one continuity counter per PID across calls and stamps each datagram 0.1 s after the last,
// so times follow the datagram count; channel sections go one packet per datagram.
class Feeder {
 public:
  void Ads(const std::vector<Bytes>& sections) {
    for (const auto& d : test::Datagrams(test::Packets(sections, kAdPid, adCounter_))) Send(d);
  }
  void Channels(const Bytes& section) {
    for (const auto& d : test::Datagrams(test::Packets({section}, kChannelPid, channelCounter_), 1)) Send(d);
  }
  StreamMonitor monitor;

 private:
  void Send(const Bytes& d) {
    monitor.FeedDatagram(d, 0, now_);
    now_ += kSecond / 10;
  }
  ts::ContinuityCounter adCounter_;
  ts::ContinuityCounter channelCounter_;
  std::int64_t now_ = 0;
};

TEST(VersionHistoryTest, EveryChangeSaysWhenAndWhatChanged) {
  Feeder f;
  f.monitor.Joined(0);
  f.Ads(AdPass(3, {{1, 1}, {2, 2}, {3, 3}}));                  // t 0.0 - 0.2
  f.Channels(ChannelTable(7, {{101, 5, "News"}, {102, 6, "Film"}}));  // t 0.3
  f.Ads(AdPass(4, {{1, 1}, {2, 9}, {4, 4}}));                  // t 0.4: ad 3 changed, 4 gone, 5 new
  f.Channels(ChannelTable(8, {{101, 5, "News"}, {102, 7, "Film"}, {103, 8, "Kids"}}));  // t 0.7

  ASSERT_EQ(f.monitor.Faults().FaultCount(), 0u) << Dump(f.monitor.Faults());
  const auto& changes = f.monitor.Versions().Changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].stream, VersionHistory::Stream::kAds);
  EXPECT_EQ(changes[0].from, 3);
  EXPECT_EQ(changes[0].to, 4);
  // Ads version 4 starts with the fifth datagram, after three of version 3 and one channel
  // datagram, so the change is stamped 0.4 s.
  EXPECT_DOUBLE_EQ(*f.monitor.SecondsAt(changes[0].tick), 0.4);
  const auto ads = VersionHistory::DiffOf(changes[0]);
  EXPECT_EQ(ads.added, std::vector<int>{4});  // table_ids
  EXPECT_EQ(ads.removed, std::vector<int>{3});
  EXPECT_EQ(ads.changed, std::vector<int>{2});

  EXPECT_EQ(changes[1].stream, VersionHistory::Stream::kChannels);
  EXPECT_EQ(changes[1].from, 7);
  EXPECT_EQ(changes[1].to, 8);
  const auto channels = VersionHistory::DiffOf(changes[1]);
  EXPECT_EQ(channels.added, std::vector<int>{103});
  EXPECT_TRUE(channels.removed.empty());
  EXPECT_EQ(channels.changed, std::vector<int>{102});

  auto decoder = TextDecoder::Open("GBK");
  // The report numbers ads one above the table_id that DiffOf gives, so table 2 shows as ad 3,
  // while channels keep their program numbers.
  const std::string text = ReportWriter::ToText(f.monitor, *decoder, ReportSource{"udp", "g", "i", ""});
  for (const char* part : {"ad_version 3 -> 4 at 0.4 s: ads added 5; removed 4; changed 3",
                           "channel table version 7 -> 8 at 0.7 s: channels added 103; changed 102"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  const auto doc = ReportWriter::ToJson(f.monitor, *decoder, ReportSource{"udp", "g", "i", ""});
  EXPECT_EQ(doc["version_history"].size(), 2u);
  EXPECT_EQ(doc["version_history"][0]["ads_changed"], std::vector<int>{3});
}

TEST(VersionHistoryTest, AVersionThatComesBackWithOtherContentsIsAFault) {
  struct Row {
    const char* name;
    std::function<void(Feeder&)> feed;
  };
  const std::vector<Row> rows = {
      {"ads: 5, 6, then 5 again with another picture",
       [](Feeder& f) {
         f.Ads(AdPass(5, {{1, 1}}));
         f.Ads(AdPass(6, {{1, 2}}));
         f.Ads(AdPass(5, {{1, 3}}));
       }},
      {"channels: the same version with another address",
       [](Feeder& f) {
         f.Channels(ChannelTable(2, {{101, 5, "News"}}));
         f.Channels(ChannelTable(2, {{101, 9, "News"}}));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Feeder f;
    row.feed(f);
    // Exactly one fault in each row: only the repeat of a version with other contents counts, not
    // the version changes before it.
    ASSERT_EQ(f.monitor.Faults().FaultCount(), 1u) << Dump(f.monitor.Faults());
    EXPECT_EQ(f.monitor.Faults().Entries()[0].kind, FaultKind::kRepeatMismatch);
    EXPECT_NE(f.monitor.Faults().Entries()[0].message.find("carries two contents"), std::string::npos);
  }
}

TEST(VersionHistoryTest, TheChannelClockChangingIsNotANewContent) {
  Feeder f;
  Bytes later = ChannelTable(2, {{101, 5, "News"}});
  // Drops the 4 CRC bytes so the clock second in byte 17 can change from 0x14 before Seal writes a
  // new CRC; the version and channels stay the same.
  later.resize(later.size() - 4);
  later[17] = 0x15;  // a second later
  f.Channels(ChannelTable(2, {{101, 5, "News"}}));
  f.Channels(test::Seal(later));
  EXPECT_EQ(f.monitor.Faults().FaultCount(), 0u) << Dump(f.monitor.Faults());
  EXPECT_TRUE(f.monitor.Versions().Changes().empty());
}

}  // namespace
}  // namespace stbmon
