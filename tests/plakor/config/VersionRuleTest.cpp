/*
 * Checks ChooseSentVersion, the rule that picks the version sent from the file's ad_version, what
 * is on the air, whether the ads match it, and the file version seen at the last pick, which is
 * empty after a restart. Changed ads always get the version after the one on the air, with 31
 * followed by 0, unless the operator moved the file's version forward.
 */
#include "plakor/config/VersionRule.h"

#include <gtest/gtest.h>

namespace plakor {
namespace {

// In the row "file still at the version stepped past", the file is at 4, version 5 is on the air,
// the ads changed and the last pick also saw 4; the file has not moved, so 6 goes out. With the
// file behind the air, going back to its version could reuse one the boxes already hold, so the
// next after the air is sent instead.
TEST(VersionRuleTest, ChangedAdsNeverGoOutUnderTheVersionOnTheAir) {
  const SentContent onAir5{5, 0xAB};
  const SentContent onAir31{31, 0xAB};
  const struct Row {
    const char* what;
    VersionFacts facts;
    std::uint8_t sent;
  } rows[] = {
      {"first build, no record: the file's", {7, std::nullopt, false, std::nullopt}, 7},
      {"same ads, same version", {5, onAir5, true, 5}, 5},
      {"hand edit, version untouched: the next", {5, onAir5, false, 5}, 6},
      {"after a restart, version untouched: the next", {5, onAir5, false, std::nullopt}, 6},
      {"the next of 31 is 0", {31, onAir31, false, 31}, 0},
      {"operator's save moved the version: the file's", {6, onAir5, false, 5}, 6},
      {"after a restart, a version the operator moved: the file's", {9, onAir5, false, std::nullopt}, 9},
      {"file still at the version stepped past: the next of the air", {4, onAir5, false, 4}, 6},
      {"same ads, file at the version stepped past: the air's", {4, onAir5, true, 4}, 5},
      {"same ads after a restart, file behind: the air's", {4, onAir5, true, std::nullopt}, 5},
      {"same ads, operator moved the version: the file's", {9, onAir5, true, 5}, 9},
      // Behind the air: a version that may have carried other ads the boxes hold.
      {"changed ads, the file's version behind the air: the next", {1, onAir5, false, 5}, 6},
      {"changed ads, the window's +1 on a file the engine stepped past: the next", {1, SentContent{2, 0xAB}, false, 0}, 3},
      {"same ads, version moved back behind the air: the air's", {1, onAir5, true, 5}, 5},
      {"same ads after a restart, the record's file version moved back: the air's", {1, onAir5, true, 0}, 5},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ChooseSentVersion(row.facts), row.sent) << row.what;
  }
}

}  // namespace
}  // namespace plakor
