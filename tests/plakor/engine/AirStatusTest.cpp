/*
 * Checks how the status bar text and its alarm flag come from the facts of a run (DescribeAir),
 * when an achieved send rate is worth naming, how SendRateMeter measures over recent samples only,
 * how stored ad_version moves are counted, and how a run that ended on the file reads it again.
 * OnAir, Achieved, Running and With build the facts each row differs by, so one base value can be
 * varied one field at a time. Each table row runs under SCOPED_TRACE, so a failure names its row.
 */
#include "plakor/engine/AirStatus.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <string>
#include <utility>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace plakor {
namespace {

using namespace std::chrono_literals;

// The expected texts name this path whole in silence messages, but only by file name in the
// bitrate notes.
constexpr const char* kPath = "/data/adv_config.ini";

RunReport OnAir(std::int32_t rate, std::optional<std::int32_t> stored, const char* adapter = "0.0.0.0") {
  RunReport report;
  report.onAir = true;
  report.rate = rate;
  report.storedRate = stored;
  report.destination = inet_addr("224.1.1.1");
  report.port = 10001;
  report.adapter = inet_addr(adapter);
  report.version = 5;
  return report;
}

// Every measurement spans 4 s, the same span the rows of the rate test use.
SendRateMeter::Measured Achieved(double datagramsPerSecond) { return {datagramsPerSecond, 4000ms}; }

// The facts of a running window sending `report`; `outcome` kSending.
AirFacts Running(RunOutcome outcome, RunReport report = {}) {
  AirFacts facts;
  facts.running = true;
  facts.outcome = outcome;
  facts.report = std::move(report);
  facts.configPath = kPath;
  return facts;
}

// Takes the facts by value, so each row changes its own copy and the base stays as it was for the
// next row.
template <typename Change>
AirFacts With(AirFacts facts, Change change) {
  change(facts);
  return facts;
}

TEST(AirStatusTest, TheBarFollowsTheAir) {
  // The sending lines report a speed in KB/s while the achieved rate comes in datagrams per
  // second. The row with 120 datagrams/s is expected to show 66 KB/s, while 175 stays unnamed as
  // within 5 %.
  const std::string sending100 = "Sending 100 KB/s to 224.1.1.1:10001 from any interface, ad_version 5, pass 1";
  const std::string note2147483647 =
      "; bitrate=2147483647 in adv_config.ini lies above 100,000 KB/s: the stream goes out as fast as the "
      "machine can send it";
  const AirFacts sending = Running(RunOutcome::kSending, OnAir(100, 100));
  const AirFacts unpaced = Running(RunOutcome::kSending, OnAir(2147483647, 2147483647));
  const AirFacts fileGone = Running(RunOutcome::kConfigUnreadable);
  struct Row {
    const char* name;
    AirFacts facts;
    std::string text;
    bool alarm;
  };
  // The alarm is raised when nothing or something wrong goes out. Changes that are waiting, and a
  // file that can be read again, are shown without it.
  const Row rows[] = {
      {"stopped", With(sending, [](AirFacts& f) { f.running = false; }), "Nothing is being sent: stopped", true},
      {"sending", sending, sending100, false},
      {"the achieved rate within 5 %", With(sending, [](AirFacts& f) { f.achieved = Achieved(175); }), sending100,
       false},
      {"the achieved rate more than 5 % off", With(sending, [](AirFacts& f) { f.achieved = Achieved(120); }),
       "Sending 100 KB/s (66 KB/s achieved) to 224.1.1.1:10001 from any interface, ad_version 5, pass 1", false},
      {"sends that fail",
       With(sending, [](AirFacts& f) { f.sendFailure = "Nothing reaches 224.1.1.1:10001: Network is unreachable"; }),
       "Nothing reaches 224.1.1.1:10001: Network is unreachable", true},
      {"bitrate 0", Running(RunOutcome::kSending, OnAir(0, 0)),
       "Nothing is being sent: bitrate 0 in /data/adv_config.ini; choose a speed under Setting, Ethernet", true},
      {"bitrate -1", Running(RunOutcome::kSending, OnAir(100, -1)),
       sending100 + "; bitrate=-1 in adv_config.ini is no speed: 100 KB/s is sent instead", true},
      {"bitrate above the range, measured", With(unpaced, [](AirFacts& f) { f.achieved = Achieved(58000); }),
       "Sending 31,945 KB/s achieved to 224.1.1.1:10001 from any interface, ad_version 5, pass 1" + note2147483647,
       true},
      {"bitrate above the range, not measured yet", unpaced,
       "Sending as fast as the machine can to 224.1.1.1:10001 from any interface, ad_version 5, pass 1" +
           note2147483647,
       true},
      {"from a loopback address", Running(RunOutcome::kSending, OnAir(100, 100, "127.0.0.1")),
       "Sending 100 KB/s to 224.1.1.1:10001 from 127.0.0.1, ad_version 5, pass 1; the boxes receive nothing "
       "from a loopback address",
       true},
      {"changes waiting", With(sending, [](AirFacts& f) { f.changesNotOnAir = 3; }),
       sending100 + "; 3 changes not on the air yet", false},
      {"the file missing", With(fileGone, [](AirFacts& f) { f.fileNow = SilenceReason::kConfigUnreadable; }),
       "Nothing is being sent: /data/adv_config.ini is missing or cannot be read", true},
      {"the file back", With(fileGone, [](AirFacts& f) { f.fileNow = SilenceReason::kConfigBack; }),
       "Nothing is being sent: /data/adv_config.ini can be read again; Start sends it", false},
      {"the file back without total_pic", With(fileGone, [](AirFacts& f) { f.fileNow = SilenceReason::kNoAdCount; }),
       "Nothing is being sent: /data/adv_config.ini has no usable total_pic in [system]", true},
      {"an empty catalogue", Running(RunOutcome::kNoAdsListed),
       "Nothing is being sent: the catalogue lists no ads (total_pic=0 in /data/adv_config.ini)", true},
      {"no ad built", Running(RunOutcome::kNothingToSend),
       "Nothing is being sent: no ad of /data/adv_config.ini could be built", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AirStatus status = DescribeAir(row.facts);
    EXPECT_EQ(status.text, row.text);
    EXPECT_EQ(status.alarm, row.alarm);
  }
}

TEST(AirStatusTest, TheAchievedRateIsNamedOnlyBeyondFivePerCentAndTheCountingStep) {
  struct Row {
    std::int64_t rate;
    double achieved;
    std::chrono::milliseconds span;
    bool differs;
  };
  // At rate 1 the tolerance is set by the counting step of one datagram per 4 s span rather than
  // by 5 %: 1.25 counts as the same rate, 2 and 0 do not.
  const Row rows[] = {
      {100, 181, 4000ms, false},   // the rate's own 181 datagrams/s
      {100, 172.5, 4000ms, false},  // 4.7 % below
      {100, 171, 4000ms, true},    // 5.5 % below
      {100, 191, 4000ms, true},    // 5.5 % above
      {1, 1.25, 4000ms, false},    // one datagram more in four seconds
      {1, 2, 4000ms, true},
      {1, 0, 4000ms, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AchievedRateDiffers(row.rate, row.achieved, row.span), row.differs) << row.rate << " " << row.achieved;
  }
}

TEST(AirStatusTest, TheMeterMeasuresTheLastSecondsOnly) {
  SendRateMeter meter;
  // The samples start 100 s after the clock's epoch, not at zero.
  const auto start = SendRateMeter::Clock::time_point{} + 100s;
  meter.Sample(start, 0);
  // One sample gives no rate, and two samples half a second apart give none either. At 1 s, 200
  // datagrams since the first sample give 200 per second.
  EXPECT_FALSE(meter.Rate());
  meter.Sample(start + 500ms, 100);
  EXPECT_FALSE(meter.Rate()) << "half a second says too little";
  meter.Sample(start + 1000ms, 200);
  ASSERT_TRUE(meter.Rate());
  EXPECT_DOUBLE_EQ(meter.Rate()->datagramsPerSecond, 200.0);
  // Sends stop: the figure falls within the span, not after a whole run.
  std::uint64_t count = 200;
  // The count stays at 200 from 1.5 s to 9 s. The window slides past the last sends, so the rate
  // falls to 0 and its span stays within kSpan.
  for (auto at = start + 1500ms; at <= start + 9000ms; at += 500ms) meter.Sample(at, count);
  EXPECT_DOUBLE_EQ(meter.Rate()->datagramsPerSecond, 0.0);
  EXPECT_LE(meter.Rate()->span, SendRateMeter::kSpan);
  // Restart drops the samples, so the meter has no rate until new ones come.
  meter.Restart();
  EXPECT_FALSE(meter.Rate());
}

TEST(AirStatusTest, StoredChangesAreCountedByTheVersionsTheyMoved) {
  struct Row {
    std::optional<std::uint8_t> atBuild;
    const char* stored;  // nullptr: no ad_version
    int changes;
  };
  // The moves are counted forward through 31 back to 0: from 30 to 1 goes 30, 31, 0, 1, three
  // changes. No version at build time, no ad_version in the file, or a stored value outside 0 to
  // 31 (40, -1) all count none.
  const Row rows[] = {{5, "5", 0},  {5, "8", 3}, {30, "1", 3}, {std::nullopt, "8", 0},
                      {5, nullptr, 0}, {5, "40", 0}, {5, "-1", 0}};
  for (const Row& row : rows) {
    testsupport::TempDir dir;
    // total_pic=1 keeps the file otherwise usable, so only the ad_version line differs between
    // rows.
    std::vector<std::string> lines = {"[system]", "total_pic=1"};
    if (row.stored != nullptr) lines.push_back(std::string("ad_version=") + row.stored);
    test::WriteFile(dir.File("adv_config.ini"), test::IniText(lines));
    EXPECT_EQ(StoredChangesSince(row.atBuild, dir.File("adv_config.ini")), row.changes)
        << (row.stored ? row.stored : "none");
  }
  // One change reads in the singular, more than one in the plural.
  EXPECT_EQ(ChangesNotOnAirText(1), "1 change not on the air yet");
  EXPECT_EQ(ChangesNotOnAirText(3), "3 changes not on the air yet");
}

TEST(AirStatusTest, TheFileIsLookedAtAgainForARunThatEndedOnIt) {
  struct Row {
    const char* name;
    std::string ini;  // empty: no file
    SilenceReason now;
  };
  // A file that is missing stays unreadable. total_pic absent or negative leaves no ad count, and
  // only a usable total_pic reports the file as back.
  const Row rows[] = {
      {"still missing", "", SilenceReason::kConfigUnreadable},
      {"back without total_pic", test::IniText({"[system]", "bitrate=100"}), SilenceReason::kNoAdCount},
      {"back with total_pic=-1", test::IniText({"[system]", "total_pic=-1"}), SilenceReason::kNoAdCount},
      {"back", test::IniText({"[system]", "total_pic=2"}), SilenceReason::kConfigBack},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::TempDir dir;
    // An empty ini leaves the folder without the file.
    if (!row.ini.empty()) test::WriteFile(dir.File("adv_config.ini"), row.ini);
    EXPECT_EQ(ConfigSilenceNow(dir.File("adv_config.ini")), row.now);
  }
}

}  // namespace
}  // namespace plakor
