// The stb-monitor program as a script would use it.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/tools/stb-monitor/TestStreams.h"
#include "common/sink/UdpDatagramSink.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/LoopbackGroup.h"

namespace stbmon {
namespace {

using test::Bytes;

struct MonitorRun {
  // Stays -1 when RunToEnd reports no exit status.
  int status = -1;
  std::string out;
};

MonitorRun RunMonitor(const std::vector<std::string>& args) {
  MonitorRun run;
  // Only standard output is captured; the status comes from the exit code.
  run.status = testsupport::RunToEnd(STB_MONITOR_PATH, args, &run.out).value_or(-1);
  return run;
}

class CliTest : public testing::Test {
 protected:
  std::string WriteCapture(const std::vector<ts::Packet>& packets) {
    const auto path = dir_.File("capture.ts");
    std::ofstream out(path, std::ios::binary);
    // Packets are written back to back with nothing between them, as in a raw capture file.
    for (const auto& p : packets) out.write(reinterpret_cast<const char*>(p.data()), p.size());
    return path;
  }

  testsupport::TempDir dir_{"stbmon-cli"};
};

TEST_F(CliTest, CleanCaptureDecodesAndSavesThePicture) {
  const Bytes picture = test::Picture(4000);
  ts::ContinuityCounter counter;
  const auto capture = WriteCapture(test::Packets(test::AdTableSections(6, 1, picture, 1), 3, counter, 3));
  const std::filesystem::path saveDir = dir_.File("received");

  // With --strict any fault fails the run, so status 0 also shows the clean capture had none.
  const MonitorRun run = RunMonitor({"--file", capture, "--strict", "--json", "--save-dir", saveDir.string()});
  ASSERT_EQ(run.status, 0) << run.out;
  const auto doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["faults"]["faults"], 0);
  EXPECT_EQ(doc["ad_tables"][0]["table_id"], 6);
  // The picture is written as ad-<table id>.gif and must match the sent bytes exactly.
  std::ifstream saved(saveDir / "ad-6.gif", std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, picture);
  EXPECT_TRUE(std::filesystem::exists(saveDir / "ad-6.json"));
}

// An ad whose picture is empty is saved as an empty file, with its attributes beside it.
TEST_F(CliTest, AnEmptyPictureIsSavedAsAnEmptyFile) {
  ts::ContinuityCounter counter;
  const Bytes attributes = test::PlainAttributes();
  const auto capture = WriteCapture(test::Packets({test::AdSection(254, 1, 0, 0, attributes, Bytes{})}, 3, counter, 3));
  const std::filesystem::path saveDir = dir_.File("received");

  const MonitorRun run = RunMonitor({"--file", capture, "--save-dir", saveDir.string()});
  ASSERT_EQ(run.status, 0) << run.out;
  // The file exists even though no picture bytes arrived, and its size must be 0.
  ASSERT_TRUE(std::filesystem::exists(saveDir / "ad-254.jpg")) << run.out;
  EXPECT_EQ(std::filesystem::file_size(saveDir / "ad-254.jpg"), 0u);
  EXPECT_TRUE(std::filesystem::exists(saveDir / "ad-254.json"));
}

TEST_F(CliTest, StrictFailsOnAFaultAndSaysWhere) {
  ts::ContinuityCounter counter;
  auto packets = test::Packets({testsupport::kWorkedExampleAdSection}, 3, counter, 3);
  // Flipping one bit inside the second packet breaks the section's CRC.
  packets[1][40] ^= 0x01;
  const auto capture = WriteCapture(packets);

  const MonitorRun strict = RunMonitor({"--file", capture, "--strict"});
  EXPECT_EQ(strict.status, 1);
  // Packet 1 starts at byte 1 × 188 = 188 of the file, the offset the report names.
  EXPECT_NE(strict.out.find("[crc] PID 0x0003 table_id 0x00 section 0 packet 1 offset 188"), std::string::npos)
      << strict.out;
  // Without --strict the same fault is reported but the run still exits 0.
  EXPECT_EQ(RunMonitor({"--file", capture}).status, 0);
}

// A dump piped in with four stray bytes before it: one fault, every table
// decoded, and the page written.
TEST_F(CliTest, StandardInputWithStrayBytesResynchronisesAndWritesTheReport) {
  const Bytes picture = test::Picture(7000);
  ts::ContinuityCounter counter;
  const auto capture = dir_.File("stray.ts");
  {
    std::ofstream out(capture, std::ios::binary);
    // Four bytes come before the first packet, so the reader starts out of sync at offset 0.
    out.write("\x00\x47\x12\x34", 4);
    for (const auto& p : test::Packets(test::AdTableSections(6, 1, picture, 1), 3, counter, 3)) {
      out.write(reinterpret_cast<const char*>(p.data()), p.size());
    }
  }
  const auto html = dir_.File("report.html");
  MonitorRun run;
  // The shell execs the monitor, so the exit status is the monitor's own; "$0", "$1" and "$2" are
  // the monitor path, the page path and the capture, which reaches the monitor on standard input
  // through "--file -".
  run.status = testsupport::RunToEnd("/bin/sh",
                                     {"-c", std::string("exec \"$0\" --file - --strict --html \"$1\" < \"$2\""),
                                      STB_MONITOR_PATH, html, capture},
                                     &run.out)
                   .value_or(-1);
  // --strict turns the one sync fault into exit status 1, yet the tables are still decoded and the
  // page is still written.
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("       1  sync_byte"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sync lost at byte offset 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("picture 7000 bytes"), std::string::npos) << run.out;
  std::ifstream page(html);
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("id=\"ad-7\""), std::string::npos);
}

TEST_F(CliTest, BadArgumentsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--group", "1.2.3.4:5"}, {"--seconds"}, {"--codepage", "NO-SUCH-PAGE"}};
  for (const auto& args : cases) {
    // Each malformed command line exits 2; a capture that cannot be opened exits 3 instead.
    EXPECT_EQ(RunMonitor(args).status, 2) << testing::PrintToString(args);
  }
  EXPECT_EQ(RunMonitor({"--file", dir_.File("missing.ts")}).status, 3);
}

TEST_F(CliTest, ReceivesTheGroupForTheGivenSeconds) {
  constexpr const char* kGroup = "239.255.1.7";
  constexpr std::uint16_t kPort = 20107;
  MonitorRun run;
  std::atomic<bool> done{false};
  // RunToEnd blocks while the monitor listens for its one second, so it runs on its own thread
  // while this thread sends.
  std::thread monitor([&run, &done] {
    run = RunMonitor({"--seconds", "1", "--json", "--interface", "127.0.0.1", "--group",
                      std::string(kGroup) + ":" + std::to_string(kPort)});
    // Atomic, so the send loop can read the flag while the thread sets it without a data race.
    done = true;
  });
  sink::UdpDatagramSink sender(testsupport::LoopbackGroupSender(kGroup, kPort));
  ts::ContinuityCounter counter;
  // Keep sending, a table every 10 ms, until the monitor has stopped (it runs
  // one second); bounded.
  for (int i = 0; i < 1000 && !done; ++i) {
    for (const Bytes& d :
         test::Datagrams(test::Packets({testsupport::kWorkedExampleAdSection}, 3, counter))) {
      sender.SendDatagram(d);
    }
    // WaitUntil serves as a pause of up to 10 ms that ends early once the monitor is done.
    testsupport::WaitUntil([&done] { return done.load(); }, std::chrono::milliseconds(10));
  }
  // Joined before run is read, so the thread's write to run is complete and visible.
  monitor.join();
  ASSERT_EQ(run.status, 0) << run.out;
  const auto doc = nlohmann::json::parse(run.out);
  EXPECT_GT(doc["counts"]["datagrams"].get<int>(), 0);
  EXPECT_EQ(doc["source"]["group"], std::string(kGroup) + ":" + std::to_string(kPort));
  // The text comes from the worked example section, decoded from what was received on the group.
  EXPECT_EQ(doc["ad_tables"][0]["attributes"]["text1"]["text"], "Hi");
}

}  // namespace
}  // namespace stbmon
