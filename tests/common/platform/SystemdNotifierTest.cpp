/*
 * Tests the notifier that sends readiness, reload, status and watchdog messages to the socket
 * named by NOTIFY_SOCKET, with a NotifySocket in the temp folder receiving what systemd would read
 * and ScopedEnvironment setting the variables for each test. The cases cover a notifier with no
 * socket, the exact text of each message, the dropping of repeats, and how often watchdog ticks
 * may go out, including the floor that holds back a tiny period.
 */
#include "common/platform/SystemdNotifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/support/NotifySocket.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

TEST(SystemdNotifier, WithoutNotifySocketEveryCallDoesNothing) {
  // With NOTIFY_SOCKET unset the period reads as 0 even though WATCHDOG_USEC is set, and every
  // call must simply return.
  const testsupport::ScopedEnvironment env({{"NOTIFY_SOCKET", nullptr}, {"WATCHDOG_USEC", "100000"}});
  SystemdNotifier notifier;
  EXPECT_FALSE(notifier.Enabled());
  EXPECT_EQ(notifier.WatchdogMicros(), 0u);
  notifier.Ready("on air");
  notifier.Reloading("reloading");
  notifier.Status("on air");
  notifier.WatchdogTick();
}

TEST(SystemdNotifier, MessagesAsSystemdReadsThem) {
  testsupport::TempDir dir;
  testsupport::NotifySocket socket(dir.File("notify"));
  ASSERT_TRUE(socket.Ready());
  // With WATCHDOG_PID cleared, the period comes straight from WATCHDOG_USEC: 60,000,000 us here.
  const testsupport::ScopedEnvironment env({{"NOTIFY_SOCKET", socket.Path().c_str()},
                                            {"WATCHDOG_USEC", "60000000"},
                                            {"WATCHDOG_PID", nullptr}});
  SystemdNotifier notifier;
  ASSERT_TRUE(notifier.Enabled());
  EXPECT_EQ(notifier.WatchdogMicros(), 60'000'000u);

  // The newline turns into a space, so the Status call after it carries the same text and sends
  // nothing.
  notifier.Ready("on air: 2 ads\nsecond line");  // a status is one line
  notifier.Status("on air: 2 ads second line");   // the same: not sent again
  notifier.Status("on air: 3 ads");
  notifier.Reloading("reloading");
  // Twice a period at most: the second tick right after the first is dropped.
  notifier.WatchdogTick();
  notifier.WatchdogTick();
  notifier.Status("done");
  // Waiting for the last message, "STATUS=done", makes sure every earlier one has arrived before
  // they are counted.
  ASSERT_TRUE(socket.WaitFor([](const std::string& m) { return m == "STATUS=done"; }));
  const auto& m = socket.Messages();
  // Five messages: READY with its status, the new status, RELOADING, one watchdog tick and the
  // final status; the repeated status and the second tick are gone.
  ASSERT_EQ(m.size(), 5u) << testing::PrintToString(m);
  EXPECT_EQ(m[0], "READY=1\nSTATUS=on air: 2 ads second line");
  EXPECT_EQ(m[1], "STATUS=on air: 3 ads");
  // The MONOTONIC_USEC value changes from run to run, so only the start and end of the message are
  // checked.
  EXPECT_TRUE(m[2].starts_with("RELOADING=1\nMONOTONIC_USEC=")) << m[2];
  EXPECT_TRUE(m[2].ends_with("\nSTATUS=reloading")) << m[2];
  EXPECT_EQ(m[3], "WATCHDOG=1");
  EXPECT_EQ(m[4], "STATUS=done");
}

TEST(SystemdNotifier, WatchdogSpacingIsHalfThePeriodWithAFloor) {
  struct Case {
    std::uint64_t period;
    std::uint64_t spacing;
  };
  // The spacing is half the period, raised to kWatchdogFloorMicros when lower: 200,000 halves to
  // 100,000, while 150,000 halves to 75,000 and gets the floor instead.
  for (const Case c : {Case{1, kWatchdogFloorMicros}, Case{150'000, kWatchdogFloorMicros},
                       Case{200'000, 100'000}, Case{60'000'000, 30'000'000}}) {
    EXPECT_EQ(WatchdogSpacingMicros(c.period), c.spacing) << c.period;
  }
}

// A unit asking for a 1 us watchdog gets no flood: one tick per floor at most.
TEST(SystemdNotifier, ATinyWatchdogPeriodIsHeldToTheFloor) {
  testsupport::TempDir dir;
  testsupport::NotifySocket socket(dir.File("notify"));
  ASSERT_TRUE(socket.Ready());
  const testsupport::ScopedEnvironment env({{"NOTIFY_SOCKET", socket.Path().c_str()},
                                            {"WATCHDOG_USEC", "1"},
                                            {"WATCHDOG_PID", nullptr}});
  SystemdNotifier notifier;
  ASSERT_EQ(notifier.WatchdogMicros(), 1u);
  constexpr int kTicks = 100'000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTicks; ++i) notifier.WatchdogTick();
  const auto spent = std::chrono::steady_clock::now() - start;
  notifier.Status("done");
  ASSERT_TRUE(socket.WaitFor([](const std::string& m) { return m == "STATUS=done"; }));
  const auto ticks = std::count(socket.Messages().begin(), socket.Messages().end(), "WATCHDOG=1");
  // One tick per floor interval that passed, plus the first tick.
  const auto allowed = 1 + spent / std::chrono::microseconds(kWatchdogFloorMicros);
  EXPECT_GE(ticks, 1);
  EXPECT_LE(ticks, allowed) << "in " << std::chrono::duration_cast<std::chrono::milliseconds>(spent).count() << " ms";
}

}  // namespace
}  // namespace platform
