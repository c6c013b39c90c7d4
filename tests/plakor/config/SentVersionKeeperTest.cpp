/*
 * Checks SentVersionKeeper, which picks the ad_version each build goes out under and keeps a
 * record file in its folder holding the version sent, the content print and the file's version. A
 * build here is just its file ad_version and an ads number; PrintOf turns ads and a version into
 * one print, and Record writes the record text the keeper is expected to leave. Each row sets up a
 * record and perhaps an earlier pick, then checks the version picked, the record afterwards, the
 * notices written to the status sink and FileVersionAtLastPick.
 */
#include "plakor/config/SentVersionKeeper.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/LineRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace plakor {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// A built content as the keeper sees it: the file's ad_version and which
// ads; its print covers the version byte, as a section's CRC does.
struct Build {
  std::uint8_t fileVersion;
  std::uint64_t ads;
};

// The version fills the low byte, so the same ads print differently under different versions: ads
// 0xA with version 5 give 0xA05.
std::uint64_t PrintOf(std::uint64_t ads, std::uint8_t version) { return ads << 8 | version; }

// The print is written as 16 lowercase hex digits, so 0xA05 becomes "0000000000000a05"; the 17th
// char holds the terminator, and each of the three lines ends in "\n".
std::string Record(std::uint8_t version, std::uint64_t ads, std::uint8_t fileVersion) {
  char print[17];
  std::snprintf(print, sizeof print, "%016" PRIx64, PrintOf(ads, version));
  return "ad_version=" + std::to_string(version) + "\ncontent=" + print +
         "\nfile_version=" + std::to_string(fileVersion) + "\n";
}

// The keeper receives the print as a function of a version, so it can compute this build's print
// under any version it weighs, not only the file's.
std::optional<std::uint8_t> Pick(SentVersionKeeper& keeper, const Build& build, platform::LineSink& status) {
  return keeper.Pick(build.fileVersion, [&build](std::uint8_t v) { return PrintOf(build.ads, v); }, status);
}

constexpr std::uint64_t kAdsA = 0xA;
constexpr std::uint64_t kAdsB = 0xB;
// "x" is not a number, so the record exists but cannot be read.
constexpr const char* kUnreadable = "ad_version=x\n";

// In the third row the record says version 5 carried ads A from file version 5; the build is file
// version 5 with ads B, whose print under 5 differs, so 6 goes out, the record becomes 6, B, file
// version 5, and one notice is written.
TEST(SentVersionKeeperTest, PicksFromTheRecordAndThisProcessAndKeepsTheRecord) {
  const struct Row {
    const char* what;
    std::optional<std::string> recordAtStart;  // none: no record
    std::optional<Build> earlier;              // a build this process sent first
    std::optional<std::string> recordBetween;  // then the record is replaced by this ("": removed)
    Build now;
    std::optional<std::uint8_t> sent;          // none: refused
    std::optional<std::string> recordAfter;    // none: no record
    std::size_t notices;                       // said by the pick of `now`
  } rows[] = {
      {"first build, no record: the file's version, recorded",
       std::nullopt, std::nullopt, std::nullopt, {7, kAdsA}, 7, Record(7, kAdsA, 7), 0},
      {"after a restart, the same ads: the version on the air, the record as it was",
       Record(5, kAdsA, 5), std::nullopt, std::nullopt, {5, kAdsA}, 5, Record(5, kAdsA, 5), 0},
      {"after a restart, ads changed under the same ad_version: the next, and said",
       Record(5, kAdsA, 5), std::nullopt, std::nullopt, {5, kAdsB}, 6, Record(6, kAdsB, 5), 1},
      {"after a restart, the operator moved ad_version: the file's",
       Record(5, kAdsA, 5), std::nullopt, std::nullopt, {9, kAdsB}, 9, Record(9, kAdsB, 9), 0},
      {"the same ads stamped under another version print alike: the air's kept",
       Record(5, kAdsA, 4), std::nullopt, std::nullopt, {4, kAdsA}, 5, Record(5, kAdsA, 4), 0},
      {"a record there but unreadable, nothing sent yet: refused, the record left",
       std::string(kUnreadable), std::nullopt, std::nullopt, {5, kAdsA}, std::nullopt,
       std::string(kUnreadable), 0},
      {"a record made unreadable after this process sent: what this process sent",
       std::nullopt, Build{5, kAdsA}, std::string(kUnreadable), {5, kAdsB}, 6, Record(6, kAdsB, 5), 1},
      {"a record removed after this process sent: what this process sent",
       std::nullopt, Build{5, kAdsA}, std::string(), {5, kAdsB}, 6, Record(6, kAdsB, 5), 1},
      {"a record another sender wrote meanwhile wins over this process's memory",
       std::nullopt, Build{5, kAdsA}, Record(12, kAdsB, 12), {5, kAdsA}, 13, Record(13, kAdsA, 5), 1},
  };
  // Each row gets a fresh folder and keeper, so rows share neither a record nor a keeper's memory.
  for (const Row& row : rows) {
    testsupport::TempDir dir;
    const std::string record = dir.File(std::string(kSentRecordName));
    if (row.recordAtStart) WriteFile(record, *row.recordAtStart);
    SentVersionKeeper keeper(dir.Path());
    // A new keeper reports no file version until its first pick, whatever the record holds.
    EXPECT_EQ(keeper.FileVersionAtLastPick(), std::nullopt) << row.what;
    if (row.earlier) {
      testsupport::LineRecorder ignored;
      ASSERT_TRUE(Pick(keeper, *row.earlier, ignored)) << row.what;
    }
    // The earlier pick has already written its record; an empty recordBetween removes it and any
    // other text replaces it.
    if (row.recordBetween) {
      std::filesystem::remove(record);
      if (!row.recordBetween->empty()) WriteFile(record, *row.recordBetween);
    }
    testsupport::LineRecorder status;
    EXPECT_EQ(Pick(keeper, row.now, status), row.sent) << row.what;
    if (row.recordAfter) {
      EXPECT_EQ(ReadFile(record), *row.recordAfter) << row.what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(record)) << row.what;
    }
    EXPECT_EQ(status.Lines().size(), row.notices) << row.what << ": " << testing::PrintToString(status.Lines());
    // After a refused pick the keeper still reports the file version of its last successful pick,
    // or none if there was none.
    const std::optional<std::uint8_t> fileVersion =
        row.sent ? std::optional(row.now.fileVersion)
                 : (row.earlier ? std::optional(row.earlier->fileVersion) : std::nullopt);
    EXPECT_EQ(keeper.FileVersionAtLastPick(), fileVersion) << row.what;
  }
}

TEST(SentVersionKeeperTest, ChangedAdsUnderTheFileVersionAreNamedWithTheVersionTheyGetOut) {
  testsupport::TempDir dir;
  WriteFile(dir.File(std::string(kSentRecordName)), Record(31, kAdsA, 31));
  SentVersionKeeper keeper(dir.Path());
  testsupport::LineRecorder status;
  // 31 is followed by 0, so the notice names 0 as the version the changed ads go out under.
  EXPECT_EQ(Pick(keeper, {31, kAdsB}, status), 0);
  EXPECT_EQ(status.Lines(), std::vector<std::string>{
                                "The ads changed while ad_version stayed 31: they go out as ad_version 0 "
                                "(adv_config.ini is left as it is)"});
}

// A folder gone from under the sender: the picks go on in this process's
// memory, and the operator is told once that the record is not kept.
TEST(SentVersionKeeperTest, ARecordThatCannotBeKeptIsSaidOnce) {
  testsupport::TempDir dir;
  // "gone" is never created, so no record can be written there.
  SentVersionKeeper keeper(dir.File("gone"));
  testsupport::LineRecorder status;
  EXPECT_EQ(Pick(keeper, {3, kAdsA}, status), 3);
  // Ads B differ from the ads A just sent under version 3, so the next version, 4, comes from the
  // keeper's memory.
  EXPECT_EQ(Pick(keeper, {3, kAdsB}, status), 4);  // from this process's memory
  // Ads A now differ from the B sent last, so the version steps again to 5.
  EXPECT_EQ(Pick(keeper, {3, kAdsA}, status), 5);
  int recordLines = 0;
  for (const std::string& line : status.Lines()) {
    if (line.starts_with("The record of what was sent is not kept: ")) ++recordLines;
  }
  // Three picks were made, but the record that cannot be kept is reported only once.
  EXPECT_EQ(recordLines, 1) << testing::PrintToString(status.Lines());
}

}  // namespace
}  // namespace plakor
