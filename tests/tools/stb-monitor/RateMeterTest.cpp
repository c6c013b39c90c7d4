#include "tools/stb-monitor/stbmon/RateMeter.h"

#include <gtest/gtest.h>

namespace stbmon {
namespace {

TEST(RateMeterTest, CountsPerSecondOnTheWireAndAsTheSenderCounts) {
  RateMeter meter;
  meter.Start(10'000);
  for (int i = 0; i < 100; ++i) meter.Add(i % 2 ? 564 : 188, 10'000 + i * 10);  // second 0
  meter.Add(376, 11'500);                                                       // second 1
  meter.AdvanceTo(13'000);                                                      // seconds 2 empty

  ASSERT_EQ(meter.CompletedSeconds(), 3u);
  ASSERT_EQ(meter.Seconds().size(), 4u);
  const auto& first = meter.Seconds()[0];
  EXPECT_EQ(first.datagrams, 100u);
  EXPECT_EQ(first.bytes, 50u * 564 + 50u * 188);
  EXPECT_DOUBLE_EQ(RateMeter::WireKiloBytes(first), (50.0 * 564 + 50.0 * 188) / 1024.0);
  EXPECT_DOUBLE_EQ(RateMeter::SenderKiloBytes(first), 100.0 * 564 / 1024.0);
  EXPECT_EQ(meter.Seconds()[1].datagrams, 1u);
  EXPECT_EQ(meter.Seconds()[2].datagrams, 0u);

  EXPECT_EQ(meter.TotalDatagrams(), 101u);
  EXPECT_DOUBLE_EQ(meter.ElapsedSeconds(), 3.0);
  EXPECT_DOUBLE_EQ(meter.DatagramsPerSecond(), 101.0 / 3.0);
  EXPECT_DOUBLE_EQ(meter.SenderKiloBytesPerSecond(), 101.0 * 564 / 1024.0 / 3.0);
}

TEST(RateMeterTest, WithoutStartSecondsCountFromTheFirstDatagram) {
  RateMeter meter;
  EXPECT_FALSE(meter.Started());
  EXPECT_EQ(meter.DatagramsPerSecond(), 0.0);
  meter.Add(188, 5'000);
  meter.Add(188, 5'999);
  meter.Add(188, 6'000);
  ASSERT_EQ(meter.Seconds().size(), 2u);
  EXPECT_EQ(meter.Seconds()[0].datagrams, 2u);
  EXPECT_EQ(meter.Seconds()[1].datagrams, 1u);
}

TEST(RateMeterTest, HistoryIsBounded) {
  RateMeter meter;
  meter.Start(0);
  meter.Add(188, static_cast<std::int64_t>(RateMeter::kMaxSeconds + 10) * 1000);
  EXPECT_LE(meter.Seconds().size(), RateMeter::kMaxSeconds);
  EXPECT_EQ(meter.TotalDatagrams(), 1u);
}

}  // namespace
}  // namespace stbmon
