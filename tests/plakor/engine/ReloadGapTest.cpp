// A reload while the old ads are on the air, on a fake clock: the air
// goes on while the new store is built, keeps its pace across the switch,
// and what a box receives carries no fault (the monitor's checks). The
// gaps a reload leaves on a real socket are the bench's to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "plakor/engine/CSendThread.h"
#include "plakor/engine/Pacer.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tests/support/FakeStoppableWait.h"
#include "tests/support/TestFiles.h"

namespace plakor {
namespace {

constexpr int kAds = 6;
constexpr std::size_t kPictureBytes = 7000;  // three sections an ad
constexpr int kRate = 10;                    // KB/s: 18 datagrams a second
constexpr std::size_t kDatagramsDuringTheBuild = 20;
constexpr std::size_t kDatagramsAfterTheSwitch = 60;

// The files, but a build that is told to hold waits in its first picture
// until it is let go: the reload's build lasts as long as the test wants.
class HeldPictures final : public PictureReader {
 public:
  explicit HeldPictures(std::string folder) : files_(std::move(folder)) {}
  bool ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) override {
    if (hold_.exchange(false)) {
      held_.store(true);
      EXPECT_TRUE(test::WaitFor([this] { return released_.load(); }));
    }
    return files_.ReadPicture(path, limit, out);
  }
  std::atomic<bool> hold_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> released_{false};

 private:
  FilePictureReader files_;
};

void WriteCatalogue(const testsupport::TempDir& dir) {
  test::WriteFile(dir.File("big.bin"), test::Noise(kPictureBytes, 1));
  std::string ini = "[system]\r\ntotal_pic=" + std::to_string(kAds) +
                    "\r\nad_version=3\r\nbitrate=" + std::to_string(kRate) + "\r\n";
  for (int n = 1; n <= kAds; ++n) ini += "[pic-" + std::to_string(n) + "]\r\npath=big.bin\r\n";
  test::WriteFile(dir.File("adv_config.ini"), ini);
}

// ad_version of the datagram's first section start, or -1.
int VersionIn(const std::vector<std::uint8_t>& datagram) {
  if (datagram.size() < 188 || (datagram[1] & 0x40) == 0) return -1;
  return (datagram[4 + 1 + 5] >> 1) & 0x1F;  // pointer field, then the section's byte 5
}

TEST(ReloadGapTest, AReloadKeepsThePaceAcrossTheSwitchAndTheStreamWhole) {
  testsupport::TempDir dir;
  WriteCatalogue(dir);
  testsupport::FakeStoppableWait clock;
  test::Air air(&clock);
  testsupport::LineRecorder status;
  HeldPictures pictures(dir.Path());
  CSendThread engine(dir.Path(), clock, air.Factory());
  engine.SetStatusLineTarget(status);
  engine.SetPictureReader(&pictures);
  // The sender is held at each count until the test lets it go on.
  std::size_t sent = 5;
  air.HoldAt({sent});
  ASSERT_TRUE(engine.Start());
  ASSERT_EQ(air.WaitUntilHeld(), sent) << "nothing on the air";
  const auto sendUpTo = [&](std::size_t count) {
    air.HoldAt({count});
    air.Release();
    return air.WaitUntilHeld() == count;
  };

  test::WriteFile(dir.File("big.bin"), test::Noise(kPictureBytes, 2));  // every ad changes
  pictures.hold_.store(true);
  ASSERT_TRUE(engine.ReloadOnAir());
  ASSERT_TRUE(test::WaitFor([&] { return pictures.held_.load(); })) << "the new build started";
  // The air goes on while the new store is being built.
  sent += kDatagramsDuringTheBuild;
  ASSERT_TRUE(sendUpTo(sent)) << "the air fell silent during the reload";
  for (const auto& d : air.Datagrams()) ASSERT_NE(VersionIn(d), 4);
  pictures.released_.store(true);
  ASSERT_TRUE(test::WaitFor([&] { return engine.NewStoreWaiting(); })) << "the new store was built";
  // It is handed over between sections.
  sent += kDatagramsAfterTheSwitch;
  ASSERT_TRUE(sendUpTo(sent));
  const std::vector<test::Bytes> datagrams = air.Datagrams();
  const std::vector<std::chrono::nanoseconds> times = air.Times();
  air.HoldAt({});
  air.Release();
  engine.Stop();

  const auto firstNew = std::find_if(datagrams.begin(), datagrams.end(),
                                     [](const auto& d) { return VersionIn(d) == 4; });
  ASSERT_NE(firstNew, datagrams.end()) << "the new ads, under the raised version, reached the air";
  EXPECT_TRUE(std::all_of(firstNew, datagrams.end(), [](const auto& d) { return VersionIn(d) != 3; }))
      << "the old ads left the air";
  EXPECT_TRUE(status.Contains("Reloaded: the new ads are on the air, ad_version 4"));

  // The rule spaces the datagrams one interval apart (rounded up to the
  // nanosecond); the reload adds nothing to that.
  const std::int64_t perSecond = DatagramsPerSecond(kRate);
  const std::int64_t intervalNs = (1'000'000'000 + perSecond - 1) / perSecond;
  std::int64_t longest = 0;
  for (std::size_t i = 1; i < times.size(); ++i) {
    longest = std::max<std::int64_t>(longest, (times[i] - times[i - 1]).count());
  }
  EXPECT_LE(longest, intervalNs) << "longest gap " << static_cast<double>(longest) / 1e6
                                 << " ms against a pacing interval of "
                                 << static_cast<double>(intervalNs) / 1e6 << " ms";

  stbmon::StreamMonitor monitor;
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    monitor.FeedDatagram(datagrams[i], times[i].count() / 1'000'000);
  }
  EXPECT_EQ(monitor.Faults().FaultCount(), 0u);
  for (const auto& fault : monitor.Faults().Entries()) {
    ADD_FAILURE() << stbmon::FaultKindName(fault.kind) << ": " << fault.message;
  }
}

}  // namespace
}  // namespace plakor
