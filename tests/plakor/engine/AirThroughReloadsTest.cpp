// What a box receives through reloads, decoded by the monitor's library:
// the version each content goes out under, a reload with nothing to send,
// and a pass that goes on where it was when a reload comes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "plakor/engine/CSendThread.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tests/support/FakeStoppableWait.h"
#include "tests/support/TestFiles.h"

namespace plakor {
namespace {

using test::Bytes;

constexpr std::size_t kVersionByteInDatagram = 4 + 1 + 5;  // TS header, pointer field, section byte 5
constexpr std::size_t kTableIdInDatagram = 4 + 1;

// Replaced as an editor that writes a new file does: the old one may be read-only.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".new";
  test::WriteFile(temporary, bytes);
  ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
}

bool StartsSection(const Bytes& d) { return d.size() >= 188 && (d[1] & 0x40) != 0; }
int TableIdOf(const Bytes& d) { return StartsSection(d) ? d[kTableIdInDatagram] : -1; }
int VersionOf(const Bytes& d) { return StartsSection(d) ? (d[kVersionByteInDatagram] >> 1) & 0x1F : -1; }
bool Holds(const Bytes& d, std::string_view text) {
  return std::search(d.begin(), d.end(), text.begin(), text.end()) != d.end();
}

stbmon::StreamMonitor Decoded(const std::vector<Bytes>& datagrams) {
  stbmon::StreamMonitor monitor;
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    monitor.FeedDatagram(datagrams[i], static_cast<std::int64_t>(i));
  }
  return monitor;
}

std::string FaultList(const stbmon::FaultLog& log) {
  std::string text;
  for (const auto& fault : log.Entries()) text += std::string(stbmon::FaultKindName(fault.kind)) + ": " + fault.message + "\n";
  return text;
}

std::string TwoAds(std::string_view total, std::string_view version, std::string_view text1) {
  return test::IniText({"[system]", "total_pic=" + std::string(total), "ad_version=" + std::string(version),
                        "bitrate=100000", "[pic-1]", "path=a1.bmp", "text1=" + std::string(text1),
                        "[pic-2]", "path=a2.bmp"});
}

// The catalogue is the service's: copied in by root, read-only to the
// sender. Edits come by hand, ad_version left as it was.
TEST(AirThroughReloadsTest, VersionsAreMaskedNeverCarryTwoContentsAndAnEmptyReloadKeepsTheAds) {
  testsupport::TempDir dir;
  test::WriteFile(dir.File("a1.bmp"), test::MakeBmp(10, 7));
  test::WriteFile(dir.File("a2.bmp"), test::MakeBmp(9, 5));
  const std::string ini = dir.File("adv_config.ini");
  std::string written = TwoAds("2", "35", "one");
  ReplaceFile(ini, written);
  ::chmod(ini.c_str(), 0444);

  test::Air air;
  testsupport::LineRecorder status;
  testsupport::FakeStoppableWait clock;  // each datagram paced alone
  CSendThread engine(dir.Path(), clock, air.Factory());
  engine.SetStatusLineTarget(status);
  ASSERT_TRUE(engine.Start());
  const auto sendMore = [&](std::size_t n) {
    const std::size_t from = air.Count();
    ASSERT_TRUE(test::WaitFor([&] { return air.Count() >= from + n; }));
  };
  sendMore(30);
  EXPECT_TRUE(status.Contains("ad_version=35 does not fit 0 to 31; the ads go out as version 3"));
  for (const Bytes& d : air.Datagrams()) {
    if (StartsSection(d)) {
      ASSERT_EQ(d[kVersionByteInDatagram], 0xC7) << "35 is sent as 3";
    }
  }

  written = TwoAds("2", "35", "two");
  ReplaceFile(ini, written);
  ::chmod(ini.c_str(), 0444);
  ASSERT_TRUE(engine.ReloadOnAir());
  ASSERT_TRUE(test::WaitFor([&] { return status.Contains("Reloaded: the new ads are on the air, ad_version 4"); }));
  EXPECT_TRUE(status.Contains(
      "The ads changed while ad_version stayed 3: they go out as ad_version 4 (adv_config.ini is left as it is)"));
  sendMore(30);

  const struct {
    const char* total;
  } empties[] = {{"abc"}, {"0"}};
  for (const auto& empty : empties) {
    SCOPED_TRACE(empty.total);
    written = TwoAds(empty.total, "35", "three");
    ReplaceFile(ini, written);
    const std::size_t refusedBefore = engine.LoadsDone();
    ASSERT_TRUE(engine.ReloadOnAir());
    ASSERT_TRUE(test::WaitFor([&] { return engine.LoadsDone() > refusedBefore; }));
    EXPECT_EQ(engine.ReloadProblem(), ini + " gives no ad to send (total_pic 0, no picture that can be sent)");
    EXPECT_TRUE(status.Contains("Reload refused: " + engine.ReloadProblem() + "; the ads on the air stay"));
    const std::size_t from = air.Count();
    sendMore(30);
    const auto after = air.Datagrams();
    std::set<int> tables;
    for (std::size_t i = from; i < after.size(); ++i) {
      if (!StartsSection(after[i])) continue;
      tables.insert(TableIdOf(after[i]));
      EXPECT_EQ(VersionOf(after[i]), 4);
    }
    EXPECT_EQ(tables, (std::set<int>{0, 1})) << "both ads stay on the air";
    EXPECT_EQ(engine.OnAirNow().ads, 2);
  }
  engine.Stop();

  EXPECT_EQ(testsupport::ReadFile(ini), written) << "the engine never writes the catalogue";
  const stbmon::StreamMonitor monitor = Decoded(air.Datagrams());
  EXPECT_EQ(monitor.Faults().FaultCount(), 0u) << FaultList(monitor.Faults());
  ASSERT_EQ(monitor.Versions().Changes().size(), 1u);
  EXPECT_EQ(monitor.Versions().Changes()[0].from, 3);
  EXPECT_EQ(monitor.Versions().Changes()[0].to, 4);
}

// 255 ads, and ad 252 edited by hand each time the pass is 0.87 of the way
// round (an edit every 12.3 s, a pass of 14.1 s): each edit is on the air
// within the section under way, and every ad keeps coming round.
TEST(AirThroughReloadsTest, ReloadsGoOnWithThePassAndTheChangedAdNext) {
  constexpr int kAds = 255;
  constexpr int kEdited = 252;
  constexpr int kEdits = 6;
  testsupport::TempDir dir;
  test::WriteFile(dir.File("a.bmp"), test::MakeBmp(10, 7));
  const auto catalogue = [&](int edit) {
    std::vector<std::string> lines = {"[system]", "total_pic=" + std::to_string(kAds), "ad_version=7",
                                      "bitrate=100000"};
    for (int n = 1; n <= kAds; ++n) {
      lines.push_back("[pic-" + std::to_string(n) + "]");
      lines.push_back("path=a.bmp");
      lines.push_back(n == kEdited ? "text1=edit-" + std::to_string(edit) : "text1=ad " + std::to_string(n));
    }
    return test::IniText(lines);
  };
  test::WriteFile(dir.File("adv_config.ini"), catalogue(0));

  test::Air air;
  testsupport::FakeStoppableWait clock;  // each datagram paced alone
  CSendThread engine(dir.Path(), clock, air.Factory());
  testsupport::LineRecorder status;
  engine.SetStatusLineTarget(status);
  const std::size_t pass = 3u * kAds;  // one datagram a section, three times
  const std::size_t editEvery = pass * 87 / 100;
  std::set<std::size_t> holds;
  for (int k = 1; k <= kEdits; ++k) holds.insert(static_cast<std::size_t>(k) * editEvery);
  air.HoldAt(holds);
  ASSERT_TRUE(engine.Start());
  ASSERT_TRUE(test::WaitFor([&] { return air.Count() > 0; }));
  ASSERT_EQ(engine.OnAirNow().datagramsPerPass, pass);

  std::vector<std::size_t> releasedAt;
  for (int k = 1; k <= kEdits; ++k) {
    const auto held = air.WaitUntilHeld();
    ASSERT_TRUE(held) << "edit " << k;
    test::WriteFile(dir.File("adv_config.ini"), catalogue(k));
    ASSERT_TRUE(engine.ReloadOnAir());
    ASSERT_TRUE(test::WaitFor([&] { return engine.NewStoreWaiting(); })) << "edit " << k;
    releasedAt.push_back(*held);
    air.Release();
  }
  const std::size_t end = releasedAt.back() + 2 * pass;
  ASSERT_TRUE(test::WaitFor([&] { return air.Count() >= end; }));
  engine.Stop();
  const auto datagrams = air.Datagrams();

  // Each edit is next once the section under way has had its three repetitions.
  for (int k = 1; k <= kEdits; ++k) {
    const std::string text = "edit-" + std::to_string(k);
    std::size_t first = datagrams.size();
    for (std::size_t i = releasedAt[static_cast<std::size_t>(k - 1)]; i < datagrams.size(); ++i) {
      if (TableIdOf(datagrams[i]) == kEdited - 1 && Holds(datagrams[i], text)) {
        first = i;
        break;
      }
    }
    ASSERT_LT(first, datagrams.size()) << text << " never went out";
    EXPECT_LE(first, releasedAt[static_cast<std::size_t>(k - 1)] + 3) << text;
  }

  // Every ad comes round within a pass, lengthened only by the edited ad
  // sent ahead: an edit every 0.87 pass puts at most two in one pass.
  constexpr std::size_t kAheadInAPass = 2 * 3;
  std::map<int, std::size_t> lastSeen;
  std::size_t longestGap = 0;
  int longestGapAd = -1;
  for (std::size_t i = 0; i < end; ++i) {
    const int table = TableIdOf(datagrams[i]);
    if (table < 0) continue;
    const auto seen = lastSeen.find(table);
    const std::size_t gap = seen == lastSeen.end() ? i + 1 : i - seen->second;
    if (gap > longestGap) {
      longestGap = gap;
      longestGapAd = table + 1;
    }
    lastSeen[table] = i;
  }
  EXPECT_EQ(lastSeen.size(), static_cast<std::size_t>(kAds));
  for (const auto& [table, at] : lastSeen) {
    EXPECT_LE(end - at, pass + kAheadInAPass) << "ad " << table + 1 << " gone quiet at the end";
  }
  EXPECT_LE(longestGap, pass + kAheadInAPass) << "ad " << longestGapAd;

  const stbmon::StreamMonitor monitor = Decoded(datagrams);
  EXPECT_EQ(monitor.Faults().FaultCount(), 0u) << FaultList(monitor.Faults());
  EXPECT_EQ(monitor.Versions().Changes().size(), static_cast<std::size_t>(kEdits))
      << "a new version for each edit";
}

}  // namespace
}  // namespace plakor
