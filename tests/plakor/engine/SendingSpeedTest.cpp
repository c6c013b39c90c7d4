/*
 * Checks how a speed in KB/s is put into words and how the bitrate stored in adv_config.ini is
 * judged. Speeds from 1 to 100,000 KB/s are used as stored and earn no note. A missing value gives
 * 100, zero sends nothing, a negative value sends 100 instead, and anything above 100,000 goes out
 * as fast as the machine can send. BitrateOutOfRangeLine adds the advice to choose a speed under
 * Setting, Ethernet, while BitrateNote gives the bare note, empty when there is none.
 */
#include "plakor/engine/SendingSpeed.h"

#include <gtest/gtest.h>

namespace plakor {
namespace {

TEST(SendingSpeed, DatagramsPerSecondShown) {
  // Both numbers carry a thousands separator once they pass 999, as the third case shows.
  EXPECT_EQ(DescribeSpeed(100), "100 KB/s = 181 datagrams/s");
  EXPECT_EQ(DescribeSpeed(1), "1 KB/s = 1 datagrams/s");
  EXPECT_EQ(DescribeSpeed(100000), "100,000 KB/s = 181,560 datagrams/s");
}

TEST(SendingSpeed, BitrateOfTheFileOutsideTheRangeIsNamed) {
  // 1 and 100,000 are the two ends of the accepted range, so neither yields a line.
  EXPECT_EQ(BitrateOutOfRangeLine(100), std::nullopt);
  EXPECT_EQ(BitrateOutOfRangeLine(1), std::nullopt);
  EXPECT_EQ(BitrateOutOfRangeLine(100000), std::nullopt);
  EXPECT_EQ(BitrateOutOfRangeLine(0),
            "bitrate=0 in adv_config.ini sends nothing; choose a speed under Setting, Ethernet");
  EXPECT_EQ(BitrateOutOfRangeLine(-1),
            "bitrate=-1 in adv_config.ini is no speed: 100 KB/s is sent instead; choose a speed under "
            "Setting, Ethernet");
  EXPECT_EQ(BitrateOutOfRangeLine(2147483647),
            "bitrate=2147483647 in adv_config.ini lies above 100,000 KB/s: the stream goes "
            "out as fast as the machine can send it; choose a speed under Setting, Ethernet");
}

TEST(SendingSpeed, AStoredBitrateIsHonouredOrNamed) {
  struct Row {
    std::optional<std::int32_t> stored;
    BitrateUse use;
    std::int32_t rate;
    const char* note;
  };
  const Row rows[] = {
      {std::nullopt, BitrateUse::kAsStored, 100, ""},
      {100, BitrateUse::kAsStored, 100, ""},
      {1, BitrateUse::kAsStored, 1, ""},
      {100000, BitrateUse::kAsStored, 100000, ""},
      {0, BitrateUse::kZero, 0, "bitrate=0 in adv_config.ini sends nothing"},
      {-1, BitrateUse::kNegative, 100, "bitrate=-1 in adv_config.ini is no speed: 100 KB/s is sent instead"},
      {100001, BitrateUse::kAboveRange, 100001,
       "bitrate=100001 in adv_config.ini lies above 100,000 KB/s: the stream goes out as fast as the machine "
       "can send it"},
      {2147483647, BitrateUse::kAboveRange, 2147483647,
       "bitrate=2147483647 in adv_config.ini lies above 100,000 KB/s: the stream goes out as fast as the "
       "machine can send it"},
  };
  for (const Row& row : rows) {
    const BitrateJudgement judged = JudgeStoredBitrate(row.stored);
    // The rate is streamed into the failure message so a failing row can be told apart from the
    // others.
    EXPECT_EQ(judged.use, row.use) << row.rate;
    EXPECT_EQ(judged.rate, row.rate);
    EXPECT_EQ(BitrateNote(row.stored), row.note);
  }
}

}  // namespace
}  // namespace plakor
