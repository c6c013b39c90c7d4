/*
 * Checks ReportWriter's JSON document and text summary against one StreamMonitor built in SetUp.
 * That monitor receives three datagrams of the worked example ad section on PID 3, two good copies
 * of the golden channel section and a third copy with a broken CRC on PID 0x10, and is then
 * advanced to 2 s. The JSON test pins field names and values. The text test looks for substrings
 * under a fixed time zone. A separate flood test checks that the text lists counts first and only
 * a few faults of each kind, while the JSON keeps every fault.
 */
#include "tools/stb-monitor/stbmon/ReportWriter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "tests/tools/stb-monitor/TestStreams.h"
#include "tests/support/ScopedEnvironment.h"

namespace stbmon {
namespace {

using test::Bytes;

class ReportWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each PID keeps its own continuity_counter sequence, so the ad and channel packets need
    // separate counters.
    ts::ContinuityCounter ad;
    ts::ContinuityCounter channel;
    std::int64_t now = 0;
    // The clock starts at 0 and each datagram comes 100 ms later, so all six fall into second 0.
    // AdvanceTo(2000) then closes seconds 0 and 1.
    monitor_.StartClock(now);
    for (const Bytes& d :
         test::Datagrams(test::Packets({testsupport::kWorkedExampleAdSection}, 3, ad, 3))) {
      monitor_.FeedDatagram(d, now += 100);
    }
    const Bytes good = test::GoldenChannelSection();
    for (const Bytes& d : test::Datagrams(test::Packets({good, good}, 0x10, channel), 1)) {
      monitor_.FeedDatagram(d, now += 100);
    }
    Bytes bad = test::GoldenChannelSection();
    // Flipping one bit in the body leaves the header readable, so the CRC fault can still name
    // table_id 0x40 and section 0.
    bad[30] ^= 1;  // breaks the CRC of a third copy
    for (const Bytes& d : test::Datagrams(test::Packets({bad}, 0x10, channel), 1)) {
      monitor_.FeedDatagram(d, now += 100);
    }
    monitor_.AdvanceTo(2'000);
  }

  StreamMonitor monitor_;
  // The JSON echoes this decoder's name as source.codepage.
  TextDecoder decoder_ = *TextDecoder::Open("GBK");
  ReportSource source_{"udp", "224.1.1.1:10001", "0.0.0.0", ""};
};

TEST_F(ReportWriterTest, JsonDocumentHasTheFields) {
  const auto doc = ReportWriter::ToJson(monitor_, decoder_, source_);
  EXPECT_EQ(doc["source"]["kind"], "udp");
  EXPECT_EQ(doc["source"]["group"], "224.1.1.1:10001");
  EXPECT_EQ(doc["source"]["codepage"], "GBK");
  // Each datagram carries one packet holding one section, which is why datagrams, packets and
  // sections all count 6.
  EXPECT_EQ(doc["counts"]["datagrams"], 6);
  EXPECT_EQ(doc["counts"]["packets"], 6);
  EXPECT_EQ(doc["counts"]["sections"], 6);
  EXPECT_EQ(doc["counts"]["bad_sections"], 1);
  EXPECT_EQ(doc["rate"]["all"]["datagrams"], 6);
  EXPECT_EQ(doc["rate"]["all"]["per_second"].size(), 3u);
  EXPECT_EQ(doc["rate"]["all"]["per_second"][0]["datagrams"], 6);
  // kbytes_sender counts every datagram as 564 bytes, whatever its real size.
  EXPECT_DOUBLE_EQ(doc["rate"]["all"]["per_second"][0]["kbytes_sender"].get<double>(), 6 * 564 / 1024.0);
  EXPECT_EQ(doc["rate"]["ad_stream"]["datagrams"], 3);
  EXPECT_TRUE(doc.contains("ad_pass"));

  const auto& ad = doc["ad_tables"][0];
  EXPECT_EQ(ad["table_id"], 0);
  EXPECT_EQ(ad["ad_number"], 1);
  EXPECT_EQ(ad["version"], 3);
  EXPECT_EQ(ad["sections_seen"], std::vector<int>{0});
  EXPECT_TRUE(ad["sections_missing"].empty());
  // The first of the three copies builds the table, and the other two count as repeats.
  EXPECT_EQ(ad["repeats"], 2);
  EXPECT_TRUE(ad["complete"]);
  EXPECT_EQ(ad["picture"]["bytes"], 10);
  EXPECT_EQ(ad["picture"]["extension"], "jpg");
  EXPECT_EQ(ad["attributes"]["ad_count"], 2);
  EXPECT_EQ(ad["attributes"]["channel_positions"], (std::vector<int>{101, 102}));
  EXPECT_EQ(ad["attributes"]["text1"]["text"], "Hi");
  // Texts come both decoded and as the hex of their raw bytes: 0x48 0x69.
  EXPECT_EQ(ad["attributes"]["text1"]["hex"], "4869");
  EXPECT_TRUE(ad["attributes"]["text2"].is_null());
  EXPECT_EQ(ad["attributes"]["ad_type_name"], "PowerOn Adv");
  EXPECT_EQ(ad["attributes"]["stb_type_name"], "Both");
  EXPECT_EQ(ad["attributes"]["width"], 320);

  const auto& channels = doc["channel_table"];
  EXPECT_EQ(channels["version"], 3);
  // The channel table stores a two-digit year (16), which the report prints as 2016.
  EXPECT_EQ(channels["local_time"]["text"], "2016-11-01 03:17:20");
  ASSERT_EQ(channels["channels"].size(), 1u);
  EXPECT_EQ(channels["channels"][0]["address"], "224.1.1.5");
  EXPECT_EQ(channels["channels"][0]["port"], 5000);
  EXPECT_EQ(channels["channels"][0]["name"], "News");
  EXPECT_EQ(channels["channels"][0]["program_number"], 101);

  EXPECT_EQ(doc["faults"]["faults"], 1);
  EXPECT_EQ(doc["faults"]["by_kind"]["crc"], 1);
  const auto& fault = doc["faults"]["list"][0];
  EXPECT_EQ(fault["kind"], "crc");
  EXPECT_EQ(fault["pid"], 16);
  EXPECT_EQ(fault["table_id"], 0x40);
  EXPECT_EQ(fault["section_number"], 0);
  // The bad copy is the sixth datagram fed, and indexes start at 0.
  EXPECT_EQ(fault["datagram_index"], 5);
  // Input came from UDP, so there is no file offset to report.
  EXPECT_TRUE(fault["file_offset"].is_null());
}

// Sets the time zone for a test and restores the old one afterwards.
class TimeZone {
 public:
  // tzset makes the C library reread TZ, so local-time formatting in the report uses the zone set
  // here.
  explicit TimeZone(const char* zone) {
    environment_.emplace(testsupport::ScopedEnvironment::Variables{{"TZ", zone}});
    ::tzset();
  }
  // The old TZ must be restored before tzset, or the library would keep the test's zone for later
  // tests.
  ~TimeZone() {
    environment_.reset();
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<testsupport::ScopedEnvironment> environment_;
};

TEST_F(ReportWriterTest, TextSummaryShowsTablesAndFaults) {
  const TimeZone zone("CST-8");  // POSIX form: eight hours east of UTC
  const std::string text = ReportWriter::ToText(monitor_, decoder_, source_);
  for (const char* part : {"group 224.1.1.1:10001", "table 0 (ad 1): version 3", "text1: \"Hi\"",
                           "channel positions: 101, 102", "224.1.1.5:5000", "\"News\"",
                           "local time 2016-11-01 03:17:20 (UTC+08:00 here)", "faults: 1",
                           "[crc] PID 0x0010 table_id 0x40 section 0"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  // SecondLine describes one second of the rate history; second 0 holds all six datagrams.
  EXPECT_NE(ReportWriter::SecondLine(monitor_, 0).find("6 datagrams"), std::string::npos)
      << ReportWriter::SecondLine(monitor_, 0);
}

TEST_F(ReportWriterTest, SavedAttributesNameThePictureType) {
  const AdTable& table = monitor_.AdTables().at(0);
  // The table's picture type 0 maps to the jpg extension and the name JPEG.
  EXPECT_EQ(ReportWriter::PictureExtension(table), "jpg");
  const auto j = ReportWriter::AdAttributesJson(table, decoder_);
  EXPECT_EQ(j["picture_type_name"], "JPEG");
  EXPECT_EQ(j["duration"], 10);
}

}  // namespace
}  // namespace stbmon

namespace stbmon {
namespace {

// A flood of one kind of fault: the text leads with the counts and shows a
// few of each kind; the JSON lists every one.
TEST(ReportWriterFloodTest, TextShowsCountsAndAFewOfEachKindJsonKeepsAll) {
  StreamMonitor monitor;
  const test::Bytes junk(100, 0x00);
  // 100 bytes is no whole number of 188-byte packets, so each of the 40 datagrams is logged as a
  // datagram_size fault.
  for (int i = 0; i < 40; ++i) monitor.FeedDatagram(junk, i);  // 40 datagram_size faults
  ts::ContinuityCounter counter;
  auto packets = test::Packets({test::GoldenChannelSection()}, 0x0010, counter, 2);
  // The top bit of packet byte 1 is the transport_error_indicator.
  packets[1][1] |= 0x80;  // one transport_error
  for (const auto& p : packets) monitor.FeedDatagram(test::Bytes(p.begin(), p.end()), 50);
  auto decoder = TextDecoder::Open("GBK");
  const std::string text = ReportWriter::ToText(monitor, *decoder, ReportSource{"file", "", "", "x.ts"});

  const auto at = [&](const std::string& part) { return text.find(part); };
  // Counts are right-aligned in an eight-character column ahead of the kind name.
  ASSERT_NE(at("      40  datagram_size"), std::string::npos) << text;
  ASSERT_NE(at("       1  transport_error"), std::string::npos) << text;
  EXPECT_LT(at("      40  datagram_size"), at("[datagram_size]")) << "counts come first\n" << text;
  std::size_t listed = 0;
  for (std::size_t p = text.find("[datagram_size]"); p != std::string::npos; p = text.find("[datagram_size]", p + 1)) {
    ++listed;
  }
  // Five faults of the kind are listed, then one summary line that also carries the tag; 40 - 5
  // leaves 35 more.
  EXPECT_EQ(listed, ReportWriter::kTextFaultsPerKind + 1) << text;  // five, and the "more" line
  EXPECT_NE(at("... and 35 more [datagram_size]"), std::string::npos) << text;
  EXPECT_NE(at("fault [transport_error]"), std::string::npos) << text;

  const auto doc = ReportWriter::ToJson(monitor, *decoder, ReportSource{"file", "", "", "x.ts"});
  // 40 datagram_size faults plus the one transport_error give 41 entries.
  EXPECT_EQ(doc["faults"]["list"].size(), 41u);
  EXPECT_EQ(doc["faults"]["by_kind"]["datagram_size"], 40);
}

}  // namespace
}  // namespace stbmon
