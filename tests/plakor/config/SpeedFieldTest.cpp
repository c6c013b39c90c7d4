/*
 * Checks the speed field: ReadSpeedText accepts only plain ASCII digits, leading zeros included,
 * and only values from 1 to 100,000 KB/s, with kbps left at 0 for any invalid text. SpeedProblem
 * gives a message only for invalid readings, and speeds above 10,000 need confirmation.
 */
#include "plakor/config/SpeedField.h"

#include <gtest/gtest.h>

namespace plakor {
namespace {

TEST(SpeedField, TypedSpeedsAreWholeNumbersWithinTheRange) {
  struct Case {
    const char* typed;
    SpeedCheck check;
    int kbps;
  };
  // All-digit text that is too large, even beyond int, counts as out of range rather than as not a
  // number, so overflow never turns into a format error; signs, blanks and any other byte make the
  // text not a whole number.
  const Case cases[] = {
      {"1", SpeedCheck::kValid, 1},
      {"100", SpeedCheck::kValid, 100},
      {"100000", SpeedCheck::kValid, 100000},
      {"000250", SpeedCheck::kValid, 250},
      {"0", SpeedCheck::kOutOfRange, 0},
      {"100001", SpeedCheck::kOutOfRange, 0},
      {"2147483647", SpeedCheck::kOutOfRange, 0},
      {"99999999999999999999999", SpeedCheck::kOutOfRange, 0},
      {"", SpeedCheck::kNotAWholeNumber, 0},
      {"-5", SpeedCheck::kNotAWholeNumber, 0},
      {"+5", SpeedCheck::kNotAWholeNumber, 0},
      {" 42", SpeedCheck::kNotAWholeNumber, 0},
      {"42kb", SpeedCheck::kNotAWholeNumber, 0},
      {"1.5", SpeedCheck::kNotAWholeNumber, 0},
      {"abc", SpeedCheck::kNotAWholeNumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const SpeedReading reading = ReadSpeedText(c.typed);
    EXPECT_EQ(reading.check, c.check);
    EXPECT_EQ(reading.kbps, c.kbps);
    EXPECT_EQ(SpeedProblem(reading).empty(), c.check == SpeedCheck::kValid);
  }
  EXPECT_EQ(SpeedProblem(ReadSpeedText("0")), "The speed must be from 1 to 100,000 KB/s.");
}

TEST(SpeedField, ConfirmationAboveTenThousand) {
  EXPECT_FALSE(SpeedNeedsConfirmation(1));
  // 10,000 itself needs no confirmation, so the bound is strict.
  EXPECT_FALSE(SpeedNeedsConfirmation(10000));
  EXPECT_TRUE(SpeedNeedsConfirmation(10001));
  EXPECT_TRUE(SpeedNeedsConfirmation(100000));
}

}  // namespace
}  // namespace plakor
