/*
 * Runs the built tidewell program as a child process on channel list files in temporary folders,
 * and checks what it writes: the transport stream dump, the headless loop's lines on standard
 * output, its standard error and its systemd notify messages. Each test writes config.txt, either
 * with SaveChannelList or as raw text. It then either runs the program to its end with RunToEnd
 * for --dump-ts, or keeps it running with ChildProcess and drives it by signals: SIGHUP reloads
 * the file, and SIGTERM or SIGINT ends it with exit code 0. Every wait is bounded by kHangBound,
 * so a hang fails the test instead of blocking it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>

#include "tests/tidewell/TestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TsSections.h"
#include "tidewell/ChannelListFile.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/Section.h"
#include "common/ts/SectionPacketizer.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::RunToEnd;
using testsupport::TempDir;

// Paths handed in by the build as preprocessor definitions.
const std::string kProgram = TIDEWELL_BINARY;
const std::string kSampleDir = TIDEWELL_SAMPLE_DIR;
constexpr auto kHangBound = 2s;  // only to catch a hang
// The most verbose cycle lines waitForLine reads before it gives up, so an expected line that
// never comes fails instead of looping.
constexpr int kMaxLinesToScan = 500;

// Builds `count` channels numbered from 100, all with one name and MakeEntry's default address and
// port; a count of 3 gives 100, 101 and 102.
ChannelList Channels(std::uint8_t version, int count, const std::string& name) {
  ChannelList list;
  list.version = version;
  for (int i = 0; i < count; ++i) list.Append(test::MakeEntry(100 + i, name));
  return list;
}

// The command line itself is tested with the other programs' in tests/common/cli.

TEST(TidewellProgramTest, DumpWritesEverySectionOnce) {
  TempDir dir;
  // Sixty channels with 20-character names span three sections, which the checks below expect as
  // section numbers 0, 1 and 2.
  const ChannelList threeSections = Channels(9, 60, std::string(20, 'n'));
  ASSERT_EQ(SaveChannelList(dir.File("config.txt"), threeSections), SaveResult::kSaved);
  const std::string dump = dir.File("out.ts");
  ASSERT_EQ(RunToEnd(kProgram, {"--dump-ts", dump, "--data-dir", dir.Path()}), 0);

  const std::string bytes = test::ReadFile(dump);
  ASSERT_EQ(bytes.size() % ts::kPacketBytes, 0u);
  const auto* stream = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Byte 3 of each packet holds 0x10 (payload only) and, in its low four bits, the continuity
  // counter, which must count up and wrap: packet 17 carries 0x11.
  for (std::size_t p = 0; p * ts::kPacketBytes < bytes.size(); ++p) {
    EXPECT_EQ(stream[p * ts::kPacketBytes + 3], 0x10 | (p % 16));
  }
  std::vector<int> numbers;
  for (const auto& section : testsupport::SectionsOf({stream, bytes.size()})) {
    // The CRC-32/MPEG-2 of a whole section, its stored CRC included, comes out 0 when that stored
    // CRC is right.
    EXPECT_EQ(ts::ComputeCrc32Mpeg2(section.bytes), 0u);
    // The version sits in bits 1 to 5, above the low current_next bit: version 9 gives 0x41 | 0x12
    // = 0x53, the same in each section.
    EXPECT_EQ(section.bytes[5], 0x41 | (9 << 1));  // one build: the version as read
    numbers.push_back(section.bytes[6]);
  }
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
}

TEST(TidewellProgramTest, HeadlessReloadsOnHangupAndEndsOnTerm) {
  TempDir dir;
  const std::string config = dir.File("config.txt");
  ASSERT_EQ(SaveChannelList(config, Channels(4, 1, "News")), SaveResult::kSaved);
  ChildProcess child(kProgram,
                     {"--headless", "--data-dir", dir.Path(), "--adapter", "Default", "--verbose"});

  // The first fill raised the update request: the first cycle already shows
  // the next version.
  EXPECT_EQ(child.ReadLine(kHangBound), "read " + config + ": 1 channel(s), a section every 10 ms");
  // The file says version 4 and the air carries 05, one above it.
  EXPECT_EQ(child.ReadLine(kHangBound), "play list:update,section(05):1,0,len:45,sent:0,");

  std::string changed = test::ReadFile(config);
  // Inserted ahead of the end line so the file stays complete: a new version line and a second
  // channel.
  changed.insert(changed.find("@end"),
                 "@version:20#\r\n@mcast:2:Two:224.1.1.6:5000:r:1:1#\r\n");
  test::WriteFile(config, changed);
  child.Signal(SIGHUP);
  // As the window's reload: the version goes on from the one on the air
  // (the file's 20 is not taken), so the boxes see the change.
  const auto waitForLine = [&](const std::string& start, const std::string& length) {
    for (int i = 0; i < kMaxLinesToScan; ++i) {
      const auto line = child.ReadLine(kHangBound);
      if (!line) return false;
      if (line->starts_with(start) && line->find(length) != std::string::npos) return true;
    }
    return false;
  };
  // Two channels now: version 06 follows the 05 on the air, and the section grows from len:45 to
  // len:65, which is 20 bytes for the added channel.
  EXPECT_TRUE(waitForLine("play list:update,section(06):1,", "len:65,")) << child.Err();
  EXPECT_EQ(child.Err(), "");

  // A file cut short (an editor still writing) and a bad line: the table on
  // the air stays, and each bad line is named.
  test::WriteFile(config, "IPTV multicast IP List\r\n@freq:10#\r\n"
                          "@mcast:1:A:224.1.1.300:5000:r:1:0#\r\n@mcast:2:B:224.1.1.7:5000:r:1:0#\r\n");
  child.Signal(SIGHUP);
  EXPECT_TRUE(child.WaitForErr("tidewell: " + config + ": 1 channel read, 2 bad lines:\n"
                               "  line 3: @mcast:1:A:224.1.1.300:5000:r:1:0#  (错误的IP地址)\n"
                               "  line 5: (end of file)  (no \"@end#\" line: the file ends early "
                               "(cut short, or still being written))\n"
                               "tidewell: the table on the air stays\n",
                               kHangBound))
      << child.Err();
  // The failed reload leaves version 06 with two channels on the air.
  EXPECT_TRUE(waitForLine("play list:update,section(06):1,", "len:65,"));

  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(kHangBound), 0);
}

TEST(TidewellProgramTest, HeadlessNeverBroadcastsAListThatCannotBeLoaded) {
  TempDir dir;
  const std::string config = dir.File("config.txt");
  // No config.txt exists yet, so the first load fails and the program waits for a SIGHUP.
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path(), "--verbose"});
  EXPECT_TRUE(child.WaitForErr("tidewell: cannot load " + config +
                                   ": No such file or directory; nothing is sent until a SIGHUP "
                                   "brings a good file\n",
                               kHangBound));

  // A good file starts the broadcast: its first line is the first cycle.
  ChannelList list = Channels(4, 1, "News");
  list.sendPeriodMs = 60'000;  // the longest period there is
  ASSERT_EQ(SaveChannelList(config, list), SaveResult::kSaved);
  child.Signal(SIGHUP);
  EXPECT_EQ(child.ReadLine(kHangBound),
            "read " + config + ": 1 channel(s), a section every 60000 ms");
  EXPECT_EQ(child.ReadLine(kHangBound), "play list:update,section(05):1,0,len:45,sent:0,");

  // A broken file keeps the table on the air.
  test::WriteFile(config, "IPTV list\r\n");
  child.Signal(SIGHUP);
  EXPECT_TRUE(child.WaitForErr("tidewell: cannot load " + config +
                                   ": the first line is not \"IPTV multicast IP List\"; the table "
                                   "on the air stays\n",
                               kHangBound));

  // Every channel deleted, the period cut to 200 ms: the empty table goes
  // out at once, without waiting out the old one-minute period.
  test::WriteFile(config, "IPTV multicast IP List\n@freq:200#\n@version:9#\n@end#\n");
  child.Signal(SIGHUP);
  EXPECT_EQ(child.ReadLine(kHangBound), "read " + config + ": 0 channel(s), a section every 200 ms");
  // len:24 is the section with no channels, against 45 for one; version 06 is one above the 05 on
  // the air, not the file's 9.
  EXPECT_EQ(child.ReadLine(kHangBound), "play list:update,section(06):1,1,len:24,sent:188,");
  // A second cycle within kHangBound shows the 200 ms period is in force; the old 60000 ms period
  // would run past it.
  EXPECT_EQ(child.ReadLine(kHangBound), "play list:update,section(06):1,2,len:24,sent:188,");

  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(kHangBound), 0);
}

TEST(TidewellProgramTest, ChannelsNotSentAreReportedOnStandardError) {
  TempDir dir;
  ASSERT_EQ(SaveChannelList(dir.File("config.txt"), Channels(0, 300, std::string(20, 'n'))),
            SaveResult::kSaved);
  // Six sections hold 162 of the 300 channels, so 300 - 162 = 138 are named as not sent.
  const std::string expected = "tidewell: channels not sent:138 (six sections are full)\n";
  std::string err;
  EXPECT_EQ(RunToEnd(kProgram, {"--dump-ts", dir.File("out.ts"), "--data-dir", dir.Path()}, nullptr,
                     &err),
            0);
  // The dump goes on after the warning and exits with 0, writing 6 sections in 36 packets.
  EXPECT_EQ(err, expected + "tidewell: wrote 36 packets, 6 sections, 162 channels to " +
                     dir.File("out.ts") + "\n");

  // The headless mode prints the same warning.
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path()});
  EXPECT_TRUE(child.WaitForErr(expected, kHangBound));
  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(kHangBound), 0);

  std::string out;
  RunToEnd(kProgram, {"--help"}, &out);
  EXPECT_NE(out.find("Six sections of 1024 bytes bound the table"), std::string::npos);
}

TEST(TidewellProgramTest, LfFileIsReadAndValuesThatDoNotFitAreNamed) {
  TempDir dir;
  test::WriteFile(dir.File("config.txt"),
                  "IPTV multicast IP List\n@freq:10#\n@version:3#\n@index:1#\n"
                  "@mcast:101:News:224.1.1.5:70000:city:1:0#\n@end#\n");
  std::string err;
  EXPECT_EQ(RunToEnd(kProgram, {"--dump-ts", dir.File("out.ts"), "--data-dir", dir.Path()},
                     nullptr, &err),
            0);
  EXPECT_EQ(err, "tidewell: " + dir.File("config.txt") +
                     ":5: port 70000 does not fit 0-65535; 4464 will be sent\n"
                     "tidewell: wrote 1 packet, 1 section, 1 channel to " + dir.File("out.ts") + "\n");
  const std::string bytes = test::ReadFile(dir.File("out.ts"));
  ASSERT_EQ(bytes.size(), ts::kPacketBytes);
  // After the 4-byte packet header and the pointer field, the section starts at byte 5; its
  // section_length low byte sits two bytes in.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[5 + 2]), 42);  // section_length of one 4-byte name
}

TEST(TidewellProgramTest, DumpOfAPartialFileNamesItsBadLines) {
  TempDir dir;
  const std::string config = dir.File("config.txt");
  // A header and one channel, with no end line.
  test::WriteFile(config, "IPTV multicast IP List\r\n@mcast:101:News:224.1.1.5:5000:city:1:0#\r\n");
  std::string err;
  EXPECT_EQ(RunToEnd(kProgram, {"--dump-ts", dir.File("out.ts"), "--data-dir", dir.Path()},
                     nullptr, &err),
            0);
  EXPECT_EQ(err, "tidewell: " + config + ": 1 channel read, 1 bad line:\n  line 3: (end of file)  "
                 "(no \"@end#\" line: the file ends early (cut short, or still being written))\n"
                 "tidewell: wrote 1 packet, 1 section, 1 channel to " + dir.File("out.ts") + "\n");
  EXPECT_EQ(test::ReadFile(dir.File("out.ts")).size(), ts::kPacketBytes);
}

TEST(TidewellProgramTest, DumpFailsOnAListThatCannotBeLoaded) {
  TempDir dir;
  const std::string config = dir.File("config.txt");
  const std::string dump = dir.File("out.ts");
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string reason;
  };
  // Each case makes config.txt unloadable in its own way; every one must end with exit code 1, its
  // reason on standard error and no dump file.
  const Case cases[] = {
      {"missing", [] {}, "No such file or directory"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(config.c_str(), 0644), 0); }, "not a regular file"},
      {"bad header", [&] { test::WriteFile(config, "IPTV\r\n"); },
       "the first line is not \"IPTV multicast IP List\""},
  };
  for (const Case& c : cases) {
    // Each case starts with no file; remove does nothing when the file is already gone.
    std::filesystem::remove(config);
    c.prepare();
    std::string err;
    EXPECT_EQ(RunToEnd(kProgram, {"--dump-ts", dump, "--data-dir", dir.Path()}, nullptr, &err), 1)
        << c.what;
    EXPECT_NE(err.find("tidewell: cannot load " + config + ": " + c.reason + "\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(dump)) << c.what;
  }
}

TEST(TidewellProgramTest, InterruptEndsTheSampleRun) {
  TempDir dir;  // a folder of its own: the program locks it
  test::WriteFile(dir.File("config.txt"), test::ReadFile(kSampleDir + "/config.txt"));
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path()});
  // The sample list holds six channels with a 200 ms period.
  EXPECT_EQ(child.ReadLine(kHangBound),
            "read " + dir.File("config.txt") + ": 6 channel(s), a section every 200 ms");
  // Without --verbose: what is on the air, not every cycle.
  const auto line = child.ReadLine(kHangBound);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->starts_with("on the air: table version 4, 1 section(s), ")) << *line;
  // SIGINT ends the run as SIGTERM does: exit code 0 and nothing on standard error.
  child.Signal(SIGINT);
  EXPECT_EQ(child.WaitExit(kHangBound), 0);
  EXPECT_EQ(child.Err(), "");
}

// As systemd runs it (Type=notify, WatchdogSec=): ready, what is on the air
// in STATUS=, reloading then ready on SIGHUP, the watchdog fed by the loop.
TEST(TidewellProgramTest, SystemdHearsReadyReloadingStatusAndWatchdog) {
  TempDir dir;
  ASSERT_EQ(SaveChannelList(dir.File("config.txt"), Channels(4, 3, "News")), SaveResult::kSaved);
  testsupport::NotifySocket notify(dir.File("notify"));
  ASSERT_TRUE(notify.Ready());
  // A WATCHDOG_USEC of 200000 asks for a feed every 200 ms at most; WATCHDOG_PID is unset so that
  // a value from the test's own environment cannot name another process.
  const testsupport::ScopedEnvironment env({{"NOTIFY_SOCKET", notify.Path().c_str()},
                                            {"WATCHDOG_USEC", "200000"},
                                            {"WATCHDOG_PID", nullptr}});
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path(), "--adapter", "Default"});
  ASSERT_TRUE(notify.WaitForPart("READY=1")) << testing::PrintToString(notify.Messages());
  // Version 5 for the file's 4, as in the headless output, and all 3 channels fit.
  ASSERT_TRUE(notify.WaitForPart("STATUS=on air: version 5, 3 of 3 channels, every "))
      << testing::PrintToString(notify.Messages());
  ASSERT_TRUE(notify.WaitForPart("WATCHDOG=1"));
  child.Signal(SIGHUP);
  // A reload reports RELOADING=1 and then READY=1 again.
  ASSERT_TRUE(notify.WaitForReloadingThenReady()) << testing::PrintToString(notify.Messages());
  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(kHangBound), 0);
}

}  // namespace
}  // namespace tidewell
