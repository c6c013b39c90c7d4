/*
 * Checks RateMeter, which sorts datagrams into one-second buckets counted from Start or from the
 * first datagram, with times in milliseconds. The tests cover per-second counts, the wire
 * kilobytes (bytes as received) and the sender kilobytes (each datagram counted as 564 bytes), and
 * averages over completed seconds. They also cover a bounded history that drops its oldest seconds
 * while the count of completed seconds keeps growing, and recent rates that use only seconds
 * already over.
 */
#include "tools/stb-monitor/stbmon/RateMeter.h"

#include <gtest/gtest.h>

namespace stbmon {
namespace {

TEST(RateMeterTest, CountsPerSecondOnTheWireAndAsTheSenderCounts) {
  RateMeter meter;
  meter.Start(10'000);
  // Odd i sends 564 bytes and even i sends 188, so 50 of each arrive at 10000 to 10990 ms, all
  // inside second 0.
  for (int i = 0; i < 100; ++i) meter.Add(i % 2 ? 564 : 188, 10'000 + i * 10);  // second 0
  meter.Add(376, 11'500);                                                       // second 1
  meter.AdvanceTo(13'000);                                                      // seconds 2 empty

  // AdvanceTo(13000) closes seconds 0, 1 and 2, and second 3 is open, which gives four buckets.
  ASSERT_EQ(meter.CompletedSeconds(), 3u);
  ASSERT_EQ(meter.Seconds().size(), 4u);
  const auto& first = meter.Seconds()[0];
  EXPECT_EQ(first.datagrams, 100u);
  EXPECT_EQ(first.bytes, 50u * 564 + 50u * 188);
  EXPECT_DOUBLE_EQ(RateMeter::WireKiloBytes(first), (50.0 * 564 + 50.0 * 188) / 1024.0);
  // The sender figure ignores the real sizes: 100 datagrams times 564 over 1024.
  EXPECT_DOUBLE_EQ(RateMeter::SenderKiloBytes(first), 100.0 * 564 / 1024.0);
  EXPECT_EQ(meter.Seconds()[1].datagrams, 1u);
  EXPECT_EQ(meter.Seconds()[2].datagrams, 0u);

  EXPECT_EQ(meter.TotalDatagrams(), 101u);
  EXPECT_DOUBLE_EQ(meter.ElapsedSeconds(), 3.0);
  EXPECT_DOUBLE_EQ(meter.DatagramsPerSecond(), 101.0 / 3.0);
  // The average uses completed seconds only: 101 times 564 over 1024, divided by 3.
  EXPECT_DOUBLE_EQ(meter.SenderKiloBytesPerSecond(), 101.0 * 564 / 1024.0 / 3.0);
}

TEST(RateMeterTest, WithoutStartSecondsCountFromTheFirstDatagram) {
  RateMeter meter;
  EXPECT_FALSE(meter.Started());
  EXPECT_EQ(meter.DatagramsPerSecond(), 0.0);
  meter.Add(188, 5'000);
  // 5999 ms is still within the second that began at the first datagram (5000), and 6000 opens the
  // next one.
  meter.Add(188, 5'999);
  meter.Add(188, 6'000);
  ASSERT_EQ(meter.Seconds().size(), 2u);
  EXPECT_EQ(meter.Seconds()[0].datagrams, 2u);
  EXPECT_EQ(meter.Seconds()[1].datagrams, 1u);
}

// A probe left running keeps the latest day: after a long run and a
// silence, the recent seconds say the silence, not the old traffic.
TEST(RateMeterTest, HistoryRollsAndTheRecentRateFollowsTheStream) {
  RateMeter meter;
  meter.Start(0);
  const auto past = static_cast<std::int64_t>(RateMeter::kMaxSeconds + 100);
  // One datagram every 50 seconds over more than kMaxSeconds seconds forces the oldest buckets out
  // of the history.
  for (std::int64_t s = 0; s < past; s += 50) meter.Add(1000, s * 1000);
  EXPECT_LE(meter.Seconds().size(), RateMeter::kMaxSeconds);
  EXPECT_GT(meter.FirstKeptSecond(), 0u);
  meter.Add(1000, past * 1000);
  meter.AdvanceTo((past + 1) * 1000);
  EXPECT_EQ(meter.At(static_cast<std::size_t>(past)).bytes, 1000u);
  // At for a second that has rolled out of the history returns an empty bucket rather than
  // failing.
  EXPECT_EQ(meter.At(0).bytes, 0u) << "no longer kept";
  // After AdvanceTo(past + 1) only second past is over inside the last one second: 1000 bytes over
  // 1 second.
  EXPECT_DOUBLE_EQ(meter.RecentBytesPerSecond(1), 1000.0);

  meter.AdvanceTo((past + 41) * 1000);  // forty silent seconds
  EXPECT_DOUBLE_EQ(meter.RecentBytesPerSecond(10), 0.0);
  EXPECT_GT(meter.WireKiloBytesPerSecond(), 0.0) << "the average since the start hides the silence";

  meter.AdvanceTo((past + 3 * RateMeter::kMaxSeconds) * 1000);  // a silence longer than the history
  EXPECT_LE(meter.Seconds().size(), RateMeter::kMaxSeconds);
  // Even a silence longer than the whole history advances the count of completed seconds to the
  // exact elapsed total.
  EXPECT_EQ(meter.CompletedSeconds(), static_cast<std::size_t>(past + 3 * RateMeter::kMaxSeconds));
}

TEST(RateMeterTest, RecentRateIsOverTheSecondsThatAreOver) {
  RateMeter meter;
  meter.Start(0);
  EXPECT_EQ(meter.RecentBytesPerSecond(10), 0.0);
  meter.Add(2000, 500);
  meter.Add(4000, 1500);
  meter.Add(9999, 2500);  // second 2 is not over
  // Seconds 0 and 1 are over: (2000 + 4000) / 2 = 3000. The open second 2 and its 9999 bytes are
  // left out.
  EXPECT_DOUBLE_EQ(meter.RecentBytesPerSecond(10), 3000.0);
  EXPECT_DOUBLE_EQ(meter.RecentBytesPerSecond(1), 4000.0);
  // LastSeconds sums the same completed seconds, so it holds two datagrams, not three.
  EXPECT_EQ(meter.LastSeconds(10).datagrams, 2u);
}

}  // namespace
}  // namespace stbmon
