// What a set-top box makes of plakor's output: the dump and a live capture
// fed into the monitor's own checks, in-process.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <vector>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "tools/stb-monitor/stbmon/MulticastReceiver.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tools/stb-monitor/stbmon/TsFileReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace plakor {
namespace {

using Clock = std::chrono::steady_clock;
using testsupport::ChildProcess;

// The program under test is named by the PLAKOR_BINARY macro.
const std::string kProgram = PLAKOR_BINARY;

// Gives one line per logged fault, with its kind, its place and its message, and is used as the
// failure text so a failing check shows every fault.
std::string FaultList(const stbmon::FaultLog& log) {
  std::string text;
  for (const auto& fault : log.Entries()) {
    text += std::string(stbmon::FaultKindName(fault.kind)) + " " + stbmon::DescribeWhere(fault) +
            ": " + fault.message + "\n";
  }
  return text;
}

// The standard catalogue and a picture big enough for many sections.
void WriteCatalogue(const testsupport::TempDir& dir) {
  // Written before the catalogue, so it is already in place when the ini file names it.
  test::WriteFile(dir.File("big.bin"), test::Noise(20000, 3));
  // The extra total_pic=6 comes before the catalogue's own total_pic=5, so six ads are announced
  // and the sixth is the one appended below.
  test::WriteStandardCatalogue(dir, {"bitrate=5000", "total_pic=6"});
  std::string ini = testsupport::ReadFile(dir.File("adv_config.ini"));
  // The catalogue text already ends with CR LF, so [pic-6] starts on a line of its own.
  ini += "[pic-6]\r\npath=big.bin\r\ntext1=six\r\nprogram_no=1,2,3\r\n";
  test::WriteFile(dir.File("adv_config.ini"), ini);
}

TEST(PlakorMonitorTest, TheDumpAndTheAirCarryNoFault) {
  testsupport::TempDir dir;
  WriteCatalogue(dir);
  {
    // WaitExit makes the file complete before the reader opens it.
    ChildProcess dump(kProgram, {"--dump-ts", dir.File("pass.ts"), "--data-dir", dir.Path()});
    ASSERT_EQ(dump.WaitExit(), 0) << dump.Err();
  }

  stbmon::StreamMonitor fromFile;
  stbmon::TsFileReader reader;
  ASSERT_EQ(reader.Open(dir.File("pass.ts")), "");
  std::array<std::uint8_t, ts::kPacketBytes> packet{};
  // Any result other than a packet or the end fails the test, so a read error is not taken for the
  // end of the file.
  for (;;) {
    const stbmon::ReadResult read = reader.Next(packet);
    if (read.status == stbmon::ReadStatus::kPacket) {
      fromFile.FeedFilePacket(packet, read.offset);
      continue;
    }
    ASSERT_EQ(read.status, stbmon::ReadStatus::kEnd);
    break;
  }
  EXPECT_EQ(fromFile.Faults().FaultCount(), 0u) << FaultList(fromFile.Faults());
  EXPECT_EQ(fromFile.AdTables().size(), 3u) << "tables 0, 3 and 5";
  // One pass's packet count is the yardstick for how much of the live capture is enough.
  const std::uint64_t passPackets = fromFile.Packets();
  ASSERT_GT(passPackets, 0u);

  // Live: three passes or more as a box receives them.
  stbmon::MulticastReceiver receiver;
  // The receiver is open before the sender starts, so nothing is lost from the start of the first
  // pass.
  ASSERT_EQ(receiver.Open(::inet_addr("224.1.1.1"), 10001, htonl(INADDR_LOOPBACK)), "");
  ChildProcess sender(kProgram, {"--headless", "--data-dir", dir.Path()});
  stbmon::StreamMonitor live;
  std::vector<std::uint8_t> buffer(stbmon::MulticastReceiver::kMaxDatagramBytes);
  const auto start = Clock::now();
  // The wait is bounded, and the assertion after the loop reports a short capture.
  const auto end = start + testsupport::kHangGuard;
  // Gives each datagram's arrival time in milliseconds since the capture began.
  const auto millis = [start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  while (live.Packets() < 3 * passPackets && Clock::now() < end) {
    const stbmon::ReceiveResult got = receiver.Receive(buffer, 100);
    // Any result that is not a datagram, a 100 ms time-out for example, only goes round the loop
    // again.
    if (got.status != stbmon::ReceiveStatus::kDatagram) continue;
    // The size is clamped to the buffer, so a reported size larger than the buffer cannot read
    // past it.
    live.FeedDatagram(std::span(buffer).first(std::min(got.size, buffer.size())), millis());
  }
  // The sender is stopped before the checks, so a failed check does not leave it running.
  sender.Signal(SIGTERM);
  EXPECT_EQ(sender.WaitExit(), 0) << sender.Err();
  ASSERT_GE(live.Packets(), 3 * passPackets);
  EXPECT_EQ(live.Faults().FaultCount(), 0u) << FaultList(live.Faults());
  EXPECT_EQ(live.AdTables().size(), 3u);
}

// A BMP whose rows are stored top-down says so by a negative height; a box
// must get the height of the picture all the same, as for its bottom-up copy.
TEST(PlakorMonitorTest, ATopDownBmpGoesOutWithItsHeight) {
  testsupport::TempDir dir;
  test::Bytes bmp = test::MakeBmp(300, 200);
  // As an unsigned 32-bit value this is 0xFFFFFF38, the two's complement of 200.
  const auto minus200 = static_cast<std::uint32_t>(-200);
  // Overwrites the 4-byte little-endian height at offset 22 of the BMP header: byte 22 becomes
  // 0x38 and bytes 23 to 25 become 0xFF, with the pixel bytes left unchanged.
  for (int i = 0; i < 4; ++i) bmp[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(minus200 >> (8 * i));
  test::WriteFile(dir.File("down.bmp"), bmp);
  // The bottom-up copy has the same size and pixel pattern, so the two ads differ only in the sign
  // of the height.
  test::WriteFile(dir.File("up.bmp"), test::MakeBmp(300, 200));
  test::WriteFile(dir.File("adv_config.ini"),
                  test::IniText({"[system]", "total_pic=2", "ad_version=1", "[pic-1]", "path=down.bmp",
                                 "pic_type=2", "[pic-2]", "path=up.bmp", "pic_type=2"}));
  {
    ChildProcess dump(kProgram, {"--dump-ts", dir.File("pass.ts"), "--data-dir", dir.Path()});
    ASSERT_EQ(dump.WaitExit(), 0) << dump.Err();
  }
  stbmon::StreamMonitor monitor;
  stbmon::TsFileReader reader;
  ASSERT_EQ(reader.Open(dir.File("pass.ts")), "");
  std::array<std::uint8_t, ts::kPacketBytes> packet{};
  // Ends at the first result that is not a packet and, unlike the first test, does not require it
  // to be the end.
  for (stbmon::ReadResult read = reader.Next(packet); read.status == stbmon::ReadStatus::kPacket;
       read = reader.Next(packet)) {
    monitor.FeedFilePacket(packet, read.offset);
  }
  ASSERT_EQ(monitor.AdTables().size(), 2u);
  // Both ads must carry 300 x 200, so a negative height that reached the box as a huge or negative
  // value fails here.
  for (const auto& [tableId, table] : monitor.AdTables()) {
    SCOPED_TRACE(tableId);
    ASSERT_TRUE(table.attributes.has_value());
    EXPECT_EQ(table.attributes->width, std::optional<std::uint16_t>(300));
    EXPECT_EQ(table.attributes->height, std::optional<std::uint16_t>(200));
  }
}

}  // namespace
}  // namespace plakor
