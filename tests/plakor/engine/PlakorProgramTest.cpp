// Runs the built plakor program as a child process on a temporary data folder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "common/files/StatusFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GroupReceiver.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace plakor {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using Clock = std::chrono::steady_clock;
using testsupport::ChildProcess;
using testsupport::kHangGuard;

// The program under test is named by the PLAKOR_BINARY macro.
const std::string kProgram = PLAKOR_BINARY;

// The command line itself is tested with the other programs' in tests/common/cli.

TEST(PlakorProgramTest, SighupReadsTheFileAgainAndSigtermExitsZero) {
  testsupport::TempDir dir;
  test::WriteStandardCatalogue(dir, {"bitrate=1000"});
  // Written before the run starts, but the first catalogue does not name it, so it is only picked
  // up after the reload.
  test::WriteFile(dir.File("b.gif"), test::Noise(500));
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(child.WaitForLine("Start running advertise ..."));
  // The reload is sent only once the first catalogue is on the air, so what follows shows a change
  // while it sends.
  ASSERT_TRUE(child.WaitForLine("Sending :a1.bmp ...")) << child.Out();

  // This text has no ad_version line, and b.gif holds undecodable bytes.
  std::string ini =
      test::IniText({"[system]", "total_pic=1", "bitrate=1000", "[pic-1]", "path=b.gif"});
  test::WriteFile(dir.File("adv_config.ini"), ini);
  child.Signal(SIGHUP);
  // The run goes on while the new ads are built beside the ones on the air.
  ASSERT_TRUE(child.WaitForLine("Reloading: the ads on the air stay until the new ones are built"));
  // The file's version (0, the default) is behind the air's 3: the next one.
  ASSERT_TRUE(child.WaitForLine("Reloaded: the new ads are on the air, ad_version 4")) << child.Out();
  ASSERT_TRUE(child.WaitForLine("Sending :b.gif ...")) << child.Out();
  // No stop line by now shows that the reload did not stop the run.
  EXPECT_EQ(child.Out().find("Stop running advertise ..."), std::string::npos);

  // What it sends, published for a window beside it.
  const auto published = [&] {
    // A missing or unreadable status file counts as no fields, so the polls below keep waiting in
    // place of failing.
    const auto fields = files::ReadStatusFile(dir.File(".plakor.status"));
    return fields ? *fields : files::StatusFields{};
  };
  ASSERT_TRUE(test::WaitFor([&] {
    return files::StatusValue(published(), "status").starts_with("on air: 1 ad, ad_version 4");
  }));
  EXPECT_EQ(files::StatusValue(published(), "state"), "sending");
  EXPECT_EQ(files::StatusValue(published(), "pid"), std::to_string(child.Pid()));
  EXPECT_EQ(files::StatusValue(published(), "failures"), "0");

  child.Signal(SIGTERM);
  ASSERT_TRUE(child.WaitForLine("Stop running advertise ..."));
  EXPECT_EQ(child.WaitExit(), 0);
  // Read after the exit, so the file keeps its last state once the process is gone.
  EXPECT_EQ(files::StatusValue(published(), "state"), "stopped");
  // The search for a1.bmp starts where b.gif was first sent, so any later a1.bmp line would mean
  // the old catalogue came back.
  EXPECT_EQ(child.Out().find("Sending :a1.bmp", child.Out().find("Sending :b.gif")),
            std::string::npos)
      << "the old catalogue is gone after SIGHUP";
}

TEST(PlakorProgramTest, WithoutAFileItSaysWhyAndWaitsForSighup) {
  testsupport::TempDir dir;
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path()});
  ASSERT_TRUE(child.WaitForErr("nothing is sent: cannot open " + dir.File("adv_config.ini") +
                                  ": No such file or directory"))
      << child.Err();
  // Published with the failure STATUS= names.
  ASSERT_TRUE(test::WaitFor([&] {
    const auto fields = files::ReadStatusFile(dir.File(".plakor.status"));
    // Both fields are needed: waiting alone would not show that the open failure was counted.
    return fields && files::StatusValue(*fields, "state") == "waiting" &&
           files::StatusValue(*fields, "failures") == "1";
  }));
  // The catalogue is written while the process waits, and the SIGHUP that follows makes it read
  // the folder again.
  test::WriteStandardCatalogue(dir, {"bitrate=1000"});
  child.Signal(SIGHUP);
  ASSERT_TRUE(child.WaitForLine("Sending :a1.bmp ...")) << child.Out();
  child.Signal(SIGINT);
  EXPECT_EQ(child.WaitExit(), 0);
  // The first and last matches are the same only if the message is there at most once, and the
  // wait above showed that it is there.
  EXPECT_EQ(child.Err().find("nothing is sent"), child.Err().rfind("nothing is sent"))
      << "said once: " << child.Err();
}

// Receives until `bytes` bytes came (bounded); the datagrams end to end.
Bytes ReceiveBytes(testsupport::GroupReceiver& receiver, std::size_t bytes,
                   std::vector<std::size_t>& sizes) {
  // Whole datagrams are appended, so the result can be longer than asked, and on time-out it is
  // shorter; callers check the length.
  Bytes all;
  const auto end = Clock::now() + kHangGuard;
  while (all.size() < bytes && Clock::now() < end) {
    const auto datagram = receiver.Receive(std::chrono::milliseconds(100));
    // An empty result means the 100 ms wait ended with nothing, and it is not counted in sizes.
    if (datagram.empty()) continue;
    sizes.push_back(datagram.size());
    all.insert(all.end(), datagram.begin(), datagram.end());
  }
  return all;
}

TEST(PlakorProgramTest, DumpIsWhatTheNetworkCarriesInOnePass) {
  testsupport::TempDir dir;
  test::WriteStandardCatalogue(dir, {"bitrate=2000"});
  {
    ChildProcess dump(kProgram, {"--dump-ts", dir.File("pass.ts"), "--data-dir", dir.Path()});
    ASSERT_EQ(dump.WaitExit(), 0) << dump.Err();
  }
  const Bytes dumped = test::ReadFile(dir.File("pass.ts"));
  // A dump that is not a whole number of packets fails here, before it is cut into packets.
  ASSERT_EQ(dumped.size() % 188, 0u);
  // The count asserted is (1 + 3) x 3 = 12 sections.
  ASSERT_EQ(test::SectionsOf(test::PacketsOf(dumped)).size(), (1u + 3u) * 3u);

  // The group is joined before the sender starts, so its first pass is caught from the first
  // datagram.
  testsupport::GroupReceiver receiver("224.1.1.1", 10001);
  ASSERT_TRUE(receiver.Ready());
  ChildProcess sender(kProgram, {"--headless", "--data-dir", dir.Path(), "--adapter", "Default"});
  std::vector<std::size_t> sizes;
  Bytes received = ReceiveBytes(receiver, dumped.size(), sizes);
  sender.Signal(SIGTERM);
  EXPECT_EQ(sender.WaitExit(), 0);
  ASSERT_GE(received.size(), dumped.size());
  // The part of the last datagram past one pass is cut off, so the two byte strings can be
  // compared whole.
  received.resize(dumped.size());
  EXPECT_TRUE(received == dumped) << "the first pass on the wire differs from the dump";
  // Each datagram must hold one, two or three whole packets.
  for (std::size_t s : sizes) EXPECT_TRUE(s == 188 || s == 376 || s == 564) << s;
}

// As systemd runs it (Type=notify, WatchdogSec=): ready once the ads are on
// the air, reloading then ready again on SIGHUP, what is on the air in
// STATUS=, and the watchdog fed while it sends.
TEST(PlakorProgramTest, SystemdHearsReadyReloadingStatusAndWatchdog) {
  testsupport::TempDir dir;
  test::WriteStandardCatalogue(dir, {"bitrate=1000"});
  testsupport::NotifySocket notify(dir.File("notify"));
  ASSERT_TRUE(notify.Ready());
  // WATCHDOG_USEC asks for a watchdog every 200000 microseconds (0.2 s), and WATCHDOG_PID is
  // passed nullptr.
  const testsupport::ScopedEnvironment env(
      {{"NOTIFY_SOCKET", notify.Path().c_str()}, {"WATCHDOG_USEC", "200000"}, {"WATCHDOG_PID", nullptr}});
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path()});
  // Two ads of 1 and 3 sections at 1815 datagrams a second.
  ASSERT_TRUE(notify.WaitForPart("READY=1\nSTATUS=on air: 2 ads, ad_version 3, 1815 datagrams/s, one pass 1 s"))
      << testing::PrintToString(notify.Messages());
  ASSERT_TRUE(notify.WaitForPart("WATCHDOG=1"));

  child.Signal(SIGHUP);
  // A reload must send RELOADING and then READY again, in that order.
  ASSERT_TRUE(notify.WaitForReloadingThenReady()) << testing::PrintToString(notify.Messages());

  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(), 0);
}

TEST(PlakorProgramTest, SystemdHearsWhyNothingIsSent) {
  testsupport::TempDir dir;
  testsupport::NotifySocket notify(dir.File("notify"));
  ASSERT_TRUE(notify.Ready());
  const testsupport::ScopedEnvironment env({{"NOTIFY_SOCKET", notify.Path().c_str()}});
  ChildProcess child(kProgram, {"--headless", "--data-dir", dir.Path()});
  // Even with no file it reports itself ready, and gives the reason in the same message.
  ASSERT_TRUE(notify.WaitFor([](const std::string& m) {
    return m.starts_with("READY=1\nSTATUS=nothing is sent: cannot open ");
  })) << testing::PrintToString(notify.Messages());
  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitExit(), 0);
}

}  // namespace
}  // namespace plakor
