#include "common/platform/StoppableWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kHangBound = 20s;  // only to catch a hang

// Runs a wait on another thread; the future holds what it returned.
std::future<bool> WaitOnAnotherThread(StoppableWait& wait, WakeCuts cuts,
                                      StoppableWait::Nanos deadline = StoppableWait::kForever) {
  return std::async(std::launch::async, [&wait, cuts, deadline] {
    return wait.WaitUntil(deadline, cuts);
  });
}

TEST(SteadyStoppableWaitTest, WaitsToItsDeadline) {
  SteadyStoppableWait wait;
  const auto due = wait.Now() + 5ms;
  EXPECT_FALSE(wait.WaitUntil(due));
  EXPECT_GE(wait.Now(), due);
  EXPECT_FALSE(wait.WaitUntil(wait.Now() - 1s)) << "a deadline already past returns at once";
}

TEST(SteadyStoppableWaitTest, StopEndsAnEndlessWaitAndLastsUntilRearmed) {
  SteadyStoppableWait wait;
  auto waiting = WaitOnAnotherThread(wait, WakeCuts::kNo);
  wait.Stop();
  ASSERT_EQ(waiting.wait_for(kHangBound), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
  EXPECT_TRUE(wait.Stopped());
  EXPECT_TRUE(wait.WaitUntil(StoppableWait::kForever)) << "still stopped: returns at once";

  wait.Rearm();
  EXPECT_FALSE(wait.Stopped());
  const auto next = wait.Now() + 2ms;
  EXPECT_FALSE(wait.WaitUntil(next));
  EXPECT_GE(wait.Now(), next);
}

TEST(SteadyStoppableWaitTest, AWakeCutsOnlyTheWaitsItMayCutAndOnlyOne) {
  SteadyStoppableWait wait;
  // A wake that came before the wait cuts it at once, and is taken.
  wait.Wake();
  EXPECT_FALSE(wait.WaitUntil(StoppableWait::kForever, WakeCuts::kYes));
  const auto due = wait.Now() + 3ms;
  EXPECT_FALSE(wait.WaitUntil(due, WakeCuts::kYes));
  EXPECT_GE(wait.Now(), due) << "the wake was taken by the first wait";

  // A wait the wake may not cut runs to its deadline, and leaves the wake
  // pending for the next wait that it may cut.
  wait.Wake();
  const auto gap = wait.Now() + 3ms;
  EXPECT_FALSE(wait.WaitUntil(gap, WakeCuts::kNo));
  EXPECT_GE(wait.Now(), gap);
  EXPECT_FALSE(wait.WaitUntil(StoppableWait::kForever, WakeCuts::kYes));

  // A wake from another thread ends an endless wait.
  auto waiting = WaitOnAnotherThread(wait, WakeCuts::kYes);
  wait.Wake();
  ASSERT_EQ(waiting.wait_for(kHangBound), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
}

TEST(SteadyStoppableWaitTest, RearmDropsAPendingWake) {
  SteadyStoppableWait wait;
  wait.Wake();
  wait.Stop();
  wait.Rearm();
  const auto due = wait.Now() + 2ms;
  EXPECT_FALSE(wait.WaitUntil(due, WakeCuts::kYes));
  EXPECT_GE(wait.Now(), due);
}

}  // namespace
}  // namespace platform
