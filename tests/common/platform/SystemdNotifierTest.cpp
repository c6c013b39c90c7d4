#include "common/platform/SystemdNotifier.h"

#include <gtest/gtest.h>

#include "tests/support/NotifySocket.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

TEST(SystemdNotifier, WithoutNotifySocketEveryCallDoesNothing) {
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
  const testsupport::ScopedEnvironment env({{"NOTIFY_SOCKET", socket.Path().c_str()},
                                            {"WATCHDOG_USEC", "60000000"},
                                            {"WATCHDOG_PID", nullptr}});
  SystemdNotifier notifier;
  ASSERT_TRUE(notifier.Enabled());
  EXPECT_EQ(notifier.WatchdogMicros(), 60'000'000u);

  notifier.Ready("on air: 2 ads\nsecond line");  // a status is one line
  notifier.Status("on air: 2 ads second line");   // the same: not sent again
  notifier.Status("on air: 3 ads");
  notifier.Reloading("reloading");
  // Twice a period at most: the second tick right after the first is dropped.
  notifier.WatchdogTick();
  notifier.WatchdogTick();
  notifier.Status("done");
  ASSERT_TRUE(socket.WaitFor([](const std::string& m) { return m == "STATUS=done"; }));
  const auto& m = socket.Messages();
  ASSERT_EQ(m.size(), 5u) << testing::PrintToString(m);
  EXPECT_EQ(m[0], "READY=1\nSTATUS=on air: 2 ads second line");
  EXPECT_EQ(m[1], "STATUS=on air: 3 ads");
  EXPECT_TRUE(m[2].starts_with("RELOADING=1\nMONOTONIC_USEC=")) << m[2];
  EXPECT_TRUE(m[2].ends_with("\nSTATUS=reloading")) << m[2];
  EXPECT_EQ(m[3], "WATCHDOG=1");
  EXPECT_EQ(m[4], "STATUS=done");
}

}  // namespace
}  // namespace platform
