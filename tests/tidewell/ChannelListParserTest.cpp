/*
 * Feeds byte strings straight to ParseChannelList under a fixed path and checks what comes back:
 * entries and settings, bad lines with their numbers and reasons, kept lines with their anchors,
 * and the reported messages and warnings. Messages go with lines that are not taken; warnings go
 * with values that are taken but lie outside their wire fields. Read wraps each parse and checks
 * that the returned count matches the entries read. The cases cover line ends, long lines, field
 * limits, numeric wrap-around and random binary input.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/tidewell/TestSupport.h"
#include "tidewell/ChannelListParser.h"

namespace tidewell {
namespace {

using test::RecordingMessages;

// The path only shows up in messages, as their "PATH:LINE: " prefix; no file is opened.
constexpr std::string_view kPath = "/srv/iptv/config.txt";
constexpr std::string_view kHeader = "IPTV multicast IP List\r\n";
const std::string kGood = "@mcast:101:News:224.1.1.5:5000:city:1:0#\r\n";

// Holds one parse's result together with the messages and warnings it reported, copied out of the
// RecordingMessages that Read discards.
struct ReadOutcome {
  std::size_t count = 0;
  ChannelListRead read;
  std::vector<std::string> messages;
  std::vector<std::string> warnings;
};

// Every parse in this file goes through here, so the count-equals-entries check runs for each
// case.
ReadOutcome Read(std::string_view bytes) {
  ReadOutcome outcome;
  RecordingMessages messages;
  outcome.count = ParseChannelList(bytes, kPath, outcome.read, messages).count;
  outcome.messages = messages.messages;
  outcome.warnings = messages.warnings;
  EXPECT_EQ(outcome.count, outcome.read.entries.size());
  return outcome;
}

std::string WithHeader(std::string_view body) { return std::string(kHeader) + std::string(body); }

struct MessageCase {
  const char* what;
  std::string file;
  std::string message;  // the one message expected, after "PATH:LINE: "
  std::size_t count;    // entries read
  std::size_t line;     // the bad line; 1: none (the header, or no bad line)
};

class MessageTest : public testing::TestWithParam<MessageCase> {};

// For a bad line past the header, "@end#" is appended so that the case's own line is the only bad
// line; a missing end would add a second one.
TEST_P(MessageTest, NamesFileAndLineSkipsTheLineAndReadsOn) {
  const MessageCase& c = GetParam();
  const ReadOutcome outcome = Read(c.file + (c.line > 1 ? "@end#\r\n" : ""));
  ASSERT_EQ(outcome.messages.size(), 1u) << c.what;
  EXPECT_EQ(outcome.messages[0], std::string(kPath) + ":" + std::to_string(c.line) + ": " + c.message)
      << c.what;
  EXPECT_EQ(outcome.count, c.count) << c.what;
  if (c.line > 1) {
    ASSERT_EQ(outcome.read.badLines.size(), 1u) << c.what;
    EXPECT_EQ(outcome.read.badLines[0].line, c.line) << c.what;
    EXPECT_EQ(outcome.read.badLines[0].reason, c.message) << c.what;
    EXPECT_TRUE(outcome.read.Partial()) << c.what;
  }
}

// Builds the expected incomplete-record message from "MASK)NAMES". The text before the first ')'
// goes inside the parentheses, and what follows it is appended after the fixed format hint as the
// list of missing fields.
std::string Incomplete(std::string_view maskAndNames) {
  const std::size_t close = maskAndNames.find(')');
  return "参数不完整(" + std::string(maskAndNames.substr(0, close)) +
         "),正确的格式:@mcast:1:name:multicast:port:note:group_ID#,缺参数" +
         std::string(maskAndNames.substr(close + 1));
}

// Repeats kGood n times. Each copy is one line, so directly after the header the i-th copy,
// counting from 1, sits on line i + 1.
std::string ManyEntries(std::size_t n) {
  std::string body;
  for (std::size_t i = 0; i < n; ++i) body += kGood;
  return body;
}

INSTANTIATE_TEST_SUITE_P(
    EveryCondition, MessageTest,
    testing::Values(
        MessageCase{"empty file", "", "错误的配置文件:/srv/iptv/config.txt,;", 0, 1},
        MessageCase{"other header", "IPTV multicast ip list\r\n" + kGood, "错误的配置文件!", 0, 1},
        MessageCase{"unknown keyword, reading goes on", WithHeader("@foo:1#\r\n" + kGood),
                    "未知格式:foo", 1, 2},
        MessageCase{"a record's name in other case", WithHeader("@Mcast:206:B:224.1.2.6:1:r:2#\r\n" + kGood),
                    "未知格式:Mcast", 1, 2},
        MessageCase{"a blank before the record", WithHeader(kGood + " @mcast:301:C:224.1.3.1:1:r:2#\r\n"),
                    "not a record of the list (records start with @)", 1, 3},
        MessageCase{"refused address",
                    WithHeader(kGood + "@mcast:2:B:300.1.1.1:5000:r:2:0#\r\n" + kGood),
                    "错误的IP地址", 2, 3},
        MessageCase{"broadcast address", WithHeader("@mcast:2:B:255.255.255.255:5000:r:2:0#\r\n"),
                    "错误的IP地址", 0, 2},
        MessageCase{"empty address", WithHeader("@mcast:2:B::5000:r:2:0#\r\n"), "错误的IP地址", 0,
                    2},
        MessageCase{"ends after the port's colon",
                    WithHeader(kGood + "@mcast:1:A:224.1.1.5:5000:\r\n"), Incomplete("F)'note',"),
                    1, 3},
        MessageCase{"port closed by #", WithHeader("@mcast:1:A:224.1.1.5:5000#\r\n"),
                    Incomplete("17)'port',"), 0, 2},
        MessageCase{"group missing", WithHeader("@mcast:1:A:224.1.1.5:5000:r#\r\n"),
                    Incomplete("1F)"), 0, 2},
        MessageCase{"no field at all", WithHeader("@mcast:\r\n"),
                    Incomplete("0)'number','name','mcast','port','note',"), 0, 2},
        MessageCase{
            "name too long, the channels after it are read",
            WithHeader(kGood + "@mcast:1:" + std::string(128, 'n') + ":224.1.1.5:1:r:2#\r\n" +
                       kGood + kGood),
            "name longer than 127 bytes", 3, 3},
        MessageCase{"address too long", WithHeader("@mcast:1:A:0224.001.001.00000005:1:r:2#\r\n"),
                    "multicast address longer than 19 bytes", 0, 2},
        MessageCase{"remark too long",
                    WithHeader("@mcast:1:A:224.1.1.5:1:" + std::string(128, 'r') + ":2#\r\n"),
                    "remark longer than 127 bytes", 0, 2},
        MessageCase{"a 301st entry", WithHeader("@freq:20#\r\n" + ManyEntries(301)),
                    "more than 300 channels", 300, 303}),
    [](const testing::TestParamInfo<MessageCase>& info) {
      // Cases are named by index because their descriptions hold spaces and other characters that
      // test names cannot contain.
      return "Case" + std::to_string(info.index);
    });

TEST(ChannelListParserTest, LongestFieldsAreAccepted) {
  const std::string name(127, 'n');
  const std::string remark(127, 'r');
  const ReadOutcome outcome =
      Read(WithHeader("@mcast:1:" + name + ":224.001.001.0000005:1:" + remark + ":2#\r\n"));
  EXPECT_TRUE(outcome.messages.empty());
  ASSERT_EQ(outcome.count, 1u);
  EXPECT_EQ(outcome.read.entries[0].name, name);
  EXPECT_EQ(outcome.read.entries[0].address, "224.1.1.5");
}

// Records need at least six fields; a seventh is the HD flag and defaults to 0. Empty fields read
// as 0 or an empty string, text after the seventh field is ignored, and out-of-range numbers are
// stored as written.
TEST(ChannelListParserTest, FieldsAsTheFormatDefinesThem) {
  const ReadOutcome outcome = Read(
      WithHeader("@mcast:101:News:224.1.1.5:5000:city:1:0#\r\n"
                 "@mcast:1:A:224.1.1.5:5000:r:2#\r\n"     // six fields: HD 0
                 "@mcast::  :224.001.001.001::::1#\r\n"   // empty fields are taken
                 "@mcast:-7:B:1.2.3:9:a#b:3:1:tail#\r\n"  // '#' inside a remark, text after field 7
                 "@mcast:70000:\xBA\xFE\xC4\xCF:224.1.1.6:65537:\xD6\xD0:-1:257#\r\n"));
  EXPECT_TRUE(outcome.messages.empty());
  ASSERT_EQ(outcome.count, 5u);
  const auto& e = outcome.read.entries;
  EXPECT_EQ(e[0], (ChannelEntry{101, "News", "224.1.1.5", 5000, "city", 1, 0}));
  EXPECT_EQ(e[1], (ChannelEntry{1, "A", "224.1.1.5", 5000, "r", 2, 0}));
  EXPECT_EQ(e[2], (ChannelEntry{0, "  ", "224.1.1.1", 0, "", 0, 1}));
  EXPECT_EQ(e[3], (ChannelEntry{-7, "B", "1.2.3", 9, "a#b", 3, 1}));
  // The warnings give the value that goes on the wire. Numbers wrap into 16 bits: -7 gives 65529
  // (65536 - 7), 70000 gives 4464 (70000 - 65536), 65537 gives 1 and -1 gives 65535. The HD flag
  // keeps its low 8 bits, so 257 gives 1. A three-part address puts its last part in the low 16
  // bits, so 1.2.3 goes out as 1.2.0.3.
  EXPECT_EQ(e[4], (ChannelEntry{70000, "\xBA\xFE\xC4\xCF", "224.1.1.6", 65537, "\xD6\xD0", -1, 1}));
  // Values that do not fit their wire field are named, with what goes out.
  EXPECT_EQ(outcome.warnings,
            (std::vector<std::string>{
                "/srv/iptv/config.txt:4: Port 0 is no port; the boxes cannot receive the channel",
                "/srv/iptv/config.txt:5: Multicast 1.2.3 is not four decimal numbers; 1.2.0.3 "
                "will be sent",
                "/srv/iptv/config.txt:5: Multicast 1.2.3 is not a multicast address "
                "(224.0.0.0-239.255.255.255); the boxes cannot join it",
                "/srv/iptv/config.txt:5: program number -7 does not fit 0-65535; 65529 will be sent",
                "/srv/iptv/config.txt:6: program number 70000 does not fit 0-65535; 4464 will be "
                "sent",
                "/srv/iptv/config.txt:6: port 65537 does not fit 0-65535; 1 will be sent",
                "/srv/iptv/config.txt:6: group -1 does not fit 0-65535; 65535 will be sent",
                "/srv/iptv/config.txt:6: HD flag 257 is not 0 or 1; 1 will be sent, which the "
                "boxes take for a fault",
            }));
}

TEST(ChannelListParserTest, ValuesOutsideTheirWireFieldAreNamedAndReadingGoesOn) {
  struct Case {
    std::string line;
    std::string warning;  // empty: none
  };
  const Case cases[] = {
      {"@mcast:1:A:224.1.1.5:70000:r:2#", "port 70000 does not fit 0-65535; 4464 will be sent"},
      {"@mcast:1:A:224.1.1.5:-1:r:2#", "port -1 does not fit 0-65535; 65535 will be sent"},
      {"@mcast:1:A:224.1.1.5:65535:r:2#", ""},
      {"@mcast:0:A:224.1.1.5:0:r:0:0#", "Port 0 is no port; the boxes cannot receive the channel"},
      {"@mcast:65536:A:224.1.1.5:1:r:2#",
       "program number 65536 does not fit 0-65535; 0 will be sent"},
      {"@mcast:1:A:224.1.1.5:1:r:65536#", "group 65536 does not fit 0-65535; 0 will be sent"},
      {"@mcast:1:A:224.1.1.5:1:r:2:1#", ""},
      {"@mcast:1:A:224.1.1.5:1:r:2:2#",
       "HD flag 2 is not 0 or 1; 2 will be sent, which the boxes take for a fault"},
      {"@mcast:1:A:224.1.1.5:1:r:2:-1#",
       "HD flag -1 is not 0 or 1; 255 will be sent, which the boxes take for a fault"},
      {"@freq:10#", ""},
      {"@freq:60000#", ""},
      {"@freq:9#", "send period 9 ms is outside 10-60000; 10 is used"},
      {"@freq:-5#", "send period -5 ms is outside 10-60000; 10 is used"},
      {"@freq:4294967295#", "send period 4294967295 ms is outside 10-60000; 10 is used"},
      {"@freq:60001#", "send period 60001 ms is outside 10-60000; 60000 is used"},
      {"@version:255#", ""},
      {"@version:300#", "version 300 does not fit 0-255; 12 will be sent"},
      {"@version:-1#", "version -1 does not fit 0-255; 31 will be sent"},
      // A line that is refused says that, not what its values would have been.
      {"@mcast:70000:A:224.1.1.5:70000:r#", ""},
  };
  for (const Case& c : cases) {
    const ReadOutcome outcome = Read(WithHeader("@freq:50#\r\n" + c.line + "\r\n" + kGood));
    if (c.warning.empty()) {
      EXPECT_TRUE(outcome.warnings.empty()) << c.line;
    } else {
      ASSERT_EQ(outcome.warnings.size(), 1u) << c.line;
      EXPECT_EQ(outcome.warnings[0], "/srv/iptv/config.txt:3: " + c.warning);
      EXPECT_TRUE(outcome.messages.empty()) << c.line;
      // An "@mcast" line adds one channel beside the trailing good record, giving two; a settings
      // line adds none.
      EXPECT_EQ(outcome.count, c.line.starts_with("@mcast") ? 2u : 1u) << c.line;
    }
  }
}

TEST(ChannelListParserTest, LinesMayEndInLfAlone) {
  const std::string crlf =
      "IPTV multicast IP List\r\n@freq:250#\r\n@version:7#\r\n@index:0\r\n"
      "@mcast:101:News:224.1.1.5:5000:city:1:0#\r\n@foo:1#\r\n"
      "@mcast:9:B:224.1.1.6:70000:r:2#\r\n@end#\r\n@mcast:3:C:224.1.1.7:1:r:2#\r\n";
  std::string lf;
  for (char c : crlf)
    if (c != '\r') lf += c;
  std::string mixed = lf;
  // Only the header keeps CRLF; every later line ends in LF.
  mixed.replace(0, std::string_view("IPTV multicast IP List\n").size(),
                "IPTV multicast IP List\r\n");
  std::string crOnly;  // as old Mac editors save
  for (char c : crlf)
    if (c != '\n') crOnly += c;

  const ReadOutcome expected = Read(crlf);
  ASSERT_EQ(expected.count, 2u);
  EXPECT_EQ(expected.messages,
            (std::vector<std::string>{"/srv/iptv/config.txt:6: 未知格式:foo",
                                      "/srv/iptv/config.txt:9: after the \"@end#\" line: not read"}));
  ASSERT_EQ(expected.warnings.size(), 1u);
  for (const std::string& file : {lf, mixed, crOnly}) {
    const ReadOutcome outcome = Read(file);
    EXPECT_EQ(outcome.read.entries, expected.read.entries);
    EXPECT_EQ(outcome.read.sendPeriodMs, 250u);
    EXPECT_EQ(outcome.read.version, 7);
    EXPECT_EQ(outcome.read.orderByNumber, false);
    EXPECT_EQ(outcome.messages, expected.messages);
    EXPECT_EQ(outcome.warnings, expected.warnings);  // the same line numbers
    EXPECT_TRUE(outcome.read.endSeen);
  }

  // The header alone, with either line end or none, is an empty list.
  for (const char* header :
       {"IPTV multicast IP List\r\n", "IPTV multicast IP List\n", "IPTV multicast IP List"}) {
    // A header with no line end at all is still accepted as an empty list with no message.
    const ReadOutcome outcome = Read(header);
    EXPECT_TRUE(outcome.messages.empty()) << header;
    EXPECT_EQ(outcome.count, 0u);
  }
  // The header must be present in full: one letter short, or a bare line end, is refused.
  EXPECT_TRUE(IsChannelListHeader("IPTV multicast IP List\n"));
  EXPECT_FALSE(IsChannelListHeader("IPTV multicast IP Lis\n"));
  EXPECT_FALSE(IsChannelListHeader("\n"));
}

TEST(ChannelListParserTest, FileWithoutItsEndIsPartial) {
  struct Case {
    const char* what;
    std::string file;
    bool partial;
    std::size_t cutAtLine;  // 0: not cut short
  };
  const Case cases[] = {
      {"whole", WithHeader(kGood + "@end#\r\n"), false, 0},
      {"cut short after two channels", WithHeader(kGood + kGood), true, 4},
      {"cut inside a line", WithHeader(kGood + "@mcast:2:B:224.1"), true, 3},
      {"header only", std::string(kHeader), true, 2},
      {"@endless still ends it", WithHeader("@endless\r\n"), false, 0},
  };
  for (const Case& c : cases) {
    const ReadOutcome outcome = Read(c.file);
    EXPECT_EQ(outcome.read.Partial(), c.partial) << c.what;
    EXPECT_EQ(outcome.read.endSeen, c.cutAtLine == 0) << c.what;
    if (c.cutAtLine != 0) {
      ASSERT_FALSE(outcome.read.badLines.empty()) << c.what;
      EXPECT_EQ(outcome.read.badLines.back().line, c.cutAtLine) << c.what;
      EXPECT_NE(outcome.read.badLines.back().reason.find("@end#"), std::string::npos) << c.what;
    }
  }
}

// Settings may come anywhere, even after records, and need no closing '#'; a later one overrides
// an earlier one. So 500 wins over 20, and the last "@index" reads "0x" as 0, leaving the order
// flag false even though " -7" came before it.
TEST(ChannelListParserTest, SettingsInAnyOrderLaterOnesWin) {
  const ReadOutcome outcome =
      Read(WithHeader("@freq:20#\r\n" + kGood +
                      "@freq:500\r\n@version:300#\r\n@index:0#\r\n@index: -7#\r\n@index:0x#\r\n"));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.warnings.size(), 1u);  // the version that does not fit
  EXPECT_EQ(outcome.read.sendPeriodMs, 500u);
  EXPECT_EQ(outcome.read.version, 44);  // low 8 bits of 300
  EXPECT_EQ(outcome.read.orderByNumber, false);
  EXPECT_EQ(outcome.count, 1u);
}

// Settings absent from the file stay unset in the read, and ApplyTo then leaves the list's own
// values: the send period stays 77 while the entries are replaced by the file's, which are none.
TEST(ChannelListParserTest, MissingSettingsStayUnset) {
  const ReadOutcome outcome = Read(kHeader);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.count, 0u);
  EXPECT_FALSE(outcome.read.sendPeriodMs || outcome.read.version || outcome.read.orderByNumber);

  ChannelList list;
  list.sendPeriodMs = 77;
  list.Append(test::MakeEntry(1, "old"));
  outcome.read.ApplyTo(list);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.sendPeriodMs, 77u);
}

TEST(ChannelListParserTest, EveryLineNotTakenIsABadLineButBlankOnes) {
  struct Case {
    const char* what;
    std::string body;
    std::size_t count;
    std::vector<std::size_t> badLines;
  };
  const Case cases[] = {
      {"@endless ends too", kGood + "@endless\r\n" + kGood, 1, {4}},
      {"nothing after @end is read", "@end#\r\n@bogus:1\r\n" + kGood, 0, {3, 4}},
      {"lines without @ or colon", "# comment\r\n" + kGood + "@nocolon\r\n\r\n" + kGood + "@end#\r\n",
       2, {2, 4}},
      {"blank lines are no bad lines", "\r\n  \t\r\n" + kGood + "@end#\r\n\r\n", 1, {}},
      {"a NUL ends the line", std::string("@fr\0eq:5#\r\n", 11) + kGood + "@end#\r\n", 1, {2}},
  };
  for (const Case& c : cases) {
    const ReadOutcome outcome = Read(WithHeader(c.body));
    EXPECT_EQ(outcome.count, c.count) << c.what;
    std::vector<std::size_t> lines;
    for (const BadLine& bad : outcome.read.badLines) lines.push_back(bad.line);
    EXPECT_EQ(lines, c.badLines) << c.what;
    EXPECT_EQ(outcome.messages.size(), c.badLines.size()) << c.what;
    EXPECT_EQ(outcome.read.Partial(), !c.badLines.empty()) << c.what;
  }
  // Text after the header on its first line is allowed: ", v2" does not stop the read.
  const ReadOutcome extra = Read("IPTV multicast IP List, v2\r\n" + kGood + "@end#\r\n");
  EXPECT_TRUE(extra.messages.empty());
  EXPECT_EQ(extra.count, 1u);
}

// What a save must write back: every line not taken, as it is, with the
// record it followed.
TEST(ChannelListParserTest, LinesNotTakenAreKeptWithTheRecordBefore) {
  // Non-ASCII bytes that must come back unchanged in the kept line's text.
  const std::string gbk = "\xD7\xDB\xBA\xCF";
  const ReadOutcome outcome = Read(WithHeader(
      "# note " + gbk + "\r\n@freq:20#\r\n" + kGood + "@Mcast:206:B:224.1.2.6:1:r:2#\n"
      "\r\n @mcast:301:C:224.1.3.1:1:r:2#\r\n@end#\r\n@mcast:5:E:224.1.1.9:1:r:2#"));
  using After = LineAnchor::After;
  // The anchor holds the entry by value, which is what lets a save place the line after that
  // channel even when the list is reordered.
  const ChannelEntry news = outcome.read.entries.at(0);
  const std::vector<KeptLine> expected = {
      {2, "# note " + gbk, {After::kHeader, std::nullopt}},
      {5, "@Mcast:206:B:224.1.2.6:1:r:2#", {After::kEntry, news}},
      {6, "", {After::kEntry, news}},
      {7, " @mcast:301:C:224.1.3.1:1:r:2#", {After::kEntry, news}},
      {9, "@mcast:5:E:224.1.1.9:1:r:2#", {After::kEnd, std::nullopt}},
  };
  EXPECT_EQ(outcome.read.keptLines, expected);
}

// Lines are read in pieces of at most 511 bytes. Here the first piece is "@" plus 510 'x' bytes,
// and the rest, "@freq:77#", is parsed as a line of its own, so the send period is taken.
TEST(ChannelListParserTest, LongLinesAreReadInPieces) {
  // A 511-byte piece, then the rest of the same line as a line of its own.
  const ReadOutcome outcome = Read(WithHeader("@" + std::string(510, 'x') + "@freq:77#\r\n"));
  EXPECT_EQ(outcome.messages.size(), 1u);  // the first piece is no record
  EXPECT_EQ(outcome.read.sendPeriodMs, 77u);
  EXPECT_TRUE(outcome.read.keptLines.empty());  // a record was taken from the line

  // The first line is read as at most 255 bytes; its two last are dropped.
  const ReadOutcome header =
      Read("IPTV multicast IP List" + std::string(300, ' ') + "\r\n" + kGood);
  // The spaces past the first 255 bytes of the header line raise no message, and the record after
  // it is still read.
  EXPECT_TRUE(header.messages.empty());
  EXPECT_EQ(header.count, 1u);

  // A later piece names its line.
  const ReadOutcome named = Read(WithHeader(
      std::string(600, 'z') + "\r\n@mcast:1:" + std::string(200, 'n') + ":224.1.1.5:1:r:2#\r\n"));
  ASSERT_EQ(named.messages.size(), 2u);
  EXPECT_EQ(named.messages[0], "/srv/iptv/config.txt:2: not a record of the list (records start with @)");
  EXPECT_EQ(named.messages[1], "/srv/iptv/config.txt:3: name longer than 127 bytes");
}

// The reader says what the window's Add would have refused or warned of;
// the channel is read (it was on the air before) and the operator told.
TEST(ChannelListParserTest, AddressesTheWindowWouldNotStoreAreNamed) {
  struct Case {
    const char* address;
    const char* port;
    const char* stored;  // the address as read
    std::vector<std::string> warnings;
  };
  const std::string notMulticast = " is not a multicast address (224.0.0.0-239.255.255.255); the "
                                   "boxes cannot join it";
  const Case cases[] = {
      {"224.1.1.5", "5000", "224.1.1.5", {}},
      {"224.010.020.001", "5000", "224.10.20.1", {}},
      {"224.1.15", "5000", "224.1.15",
       {"Multicast 224.1.15 is not four decimal numbers; 224.1.0.15 will be sent"}},
      {"0xE0010105", "5000", "0xE0010105",
       {"Multicast 0xE0010105 is not four decimal numbers; 224.1.1.5 will be sent"}},
      {"0.0.0.0", "5000", "0.0.0.0", {"Multicast 0.0.0.0" + notMulticast}},
      {"10.1.2.3", "5000", "10.1.2.3", {"Multicast 10.1.2.3" + notMulticast}},
      {"224.0.0.7", "5000", "224.0.0.7",
       {"Multicast 224.0.0.7 is in 224.0.0.x, kept for local network control: routers do not "
        "forward it and boxes may not receive it"}},
      {"224.1.1.5", "0", "224.1.1.5", {"Port 0 is no port; the boxes cannot receive the channel"}},
  };
  for (const Case& c : cases) {
    const ReadOutcome outcome = Read(WithHeader("@mcast:1:A:" + std::string(c.address) + ":" +
                                                c.port + ":r:2#\r\n@end#\r\n"));
    ASSERT_EQ(outcome.count, 1u) << c.address;
    EXPECT_EQ(outcome.read.entries[0].address, c.stored) << c.address;
    std::vector<std::string> expected;
    for (const std::string& w : c.warnings) expected.push_back("/srv/iptv/config.txt:2: " + w);
    EXPECT_EQ(outcome.warnings, expected) << c.address;
    EXPECT_FALSE(outcome.read.Partial()) << c.address;
  }
}

// DecimalToInt skips leading blanks, takes one optional sign, and reads digits up to the first
// other byte, so "- 5", with a blank after the sign, gives 0. 4294967297 is 2^32 + 1 and gives 1,
// its low 32 bits; 2147483648, 2^31, gives the most negative int32.
TEST(ChannelListParserTest, DecimalConversionFollowsAtoi) {
  struct Case {
    std::string_view text;
    std::int32_t value;
  };
  const Case cases[] = {{"", 0},
                        {"12#", 12},
                        {" \t-34x", -34},
                        {"+5", 5},
                        {"- 5", 0},
                        {"abc", 0},
                        {"4294967297", 1},
                        {"99999999999999999999", -1},
                        {"2147483648", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(DecimalToInt(c.text), c.value) << c.text;
}

// The reader must survive anything a disk can hold.
TEST(ChannelListParserTest, MalformedFilesNeverBreakTheReader) {
  // A fixed seed feeds the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(20161101);
  std::string binary(64 * 1024, '\0');
  for (char& c : binary) c = static_cast<char>(random() & 0xFF);
  std::string binaryWithAts = binary;
  // Putting '@' and ':' every 37 bytes makes some random lines look like records or settings, so
  // they reach the field parser.
  for (std::size_t i = 0; i < binaryWithAts.size(); i += 37) binaryWithAts[i] = i % 2 ? '@' : ':';

  // One record with 300 numeric fields, far past the seven a record uses.
  std::string manyFields = "@mcast";
  for (int i = 0; i < 300; ++i) manyFields += ":" + std::to_string(i);
  manyFields += "#\r\n";

  // Only the bounds are checked: whatever the input, no more than kMaxChannels entries and no
  // field over its byte limit.
  const std::vector<std::string> files = {
      WithHeader(binary),
      WithHeader(binaryWithAts),
      binary,
      WithHeader("@mcast:1:" + std::string(1 << 20, 'A') + ":224.1.1.5:1:r:1#\r\n" + kGood),
      WithHeader(std::string(1 << 20, '@') + "\r\n" + kGood),
      WithHeader(std::string("@mcast:1:\0\0\0:224.1.1.5:1:r:1#\r\n\0\0@freq\0:3\r\n", 40) + kGood),
      WithHeader("@mcast:1:A:1.2.3:5000:r:2:0#\r\n"),
      WithHeader(manyFields),
      WithHeader(std::string(5000, ':') + "\r\n" + kGood),
      WithHeader("@mcast" + std::string(5000, ':') + "\r\n"),
      WithHeader("@:\r\n@\r\n@:::\r\n:@\r\n#\r\n@mcast\r\n@mcast:##########\r\n"),
      WithHeader(ManyEntries(1000)),
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ReadOutcome outcome = Read(files[i]);
    EXPECT_LE(outcome.count, kMaxChannels) << "file " << i;
    for (const ChannelEntry& e : outcome.read.entries) {
      EXPECT_LE(e.name.size(), kMaxNameBytes) << "file " << i;
      EXPECT_LE(e.address.size(), kMaxAddressBytes) << "file " << i;
      EXPECT_LE(e.remark.size(), kMaxRemarkBytes) << "file " << i;
    }
  }
}

}  // namespace
}  // namespace tidewell
