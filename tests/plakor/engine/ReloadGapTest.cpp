// Runs inside a private network namespace (see scripts/netns-run).
// A reload of a large catalogue while the old one is on the air: the
// datagrams keep their pace across the switch (kernel receive timestamps),
// and what a box receives carries no fault (the monitor's checks).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "tests/plakor/engine/EngineTestSupport.h"
#include "plakor/engine/CSendThread.h"
#include "plakor/engine/Pacer.h"
#include "common/sink/Ipv4Address.h"
#include "tools/stb-monitor/stbmon/MulticastReceiver.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tests/support/TestFiles.h"

namespace plakor {
namespace {

constexpr std::uint16_t kPort = 10031;  // this test's own
constexpr int kAds = 60;
constexpr std::size_t kPictureBytes = 150 * 1024;  // 50 sections an ad: a 9 MB store
constexpr int kRate = 10;                          // KB/s: 18 datagrams a second
// A busy machine (tests side by side, sanitizers) may wake any sender this
// much late, reload or not (tens of milliseconds are seen on a loaded
// two-core machine); an air that went silent for the build would show a
// gap of the whole hold below (over a second). The pace itself, one
// interval apart also where windows and passes start, is checked exactly
// on a fake clock; the bench shows the gaps a reload leaves here.
constexpr std::chrono::milliseconds kSchedulingSlack{115};
constexpr std::size_t kDatagramsDuringTheBuild = 20;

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

// The monitor's receiver, which takes the kernel's arrival time of each datagram.
class TimestampedReceiver {
 public:
  struct Datagram {
    std::vector<std::uint8_t> bytes;
    std::int64_t arrivalNs = 0;
  };

  TimestampedReceiver()
      : ready_(receiver_
                   .Open(sink::InetAddr("224.1.1.1"), kPort, htonl(INADDR_LOOPBACK))
                   .empty()) {}
  bool Ready() const { return ready_; }

  // Empty bytes when nothing came within a second.
  Datagram Receive() {
    Datagram d;
    d.bytes.resize(stbmon::MulticastReceiver::kMaxDatagramBytes);
    const stbmon::ReceiveResult got = receiver_.Receive(d.bytes, 1000);
    const bool ok = got.status == stbmon::ReceiveStatus::kDatagram;
    d.bytes.resize(ok ? std::min(got.size, d.bytes.size()) : 0);
    d.arrivalNs = ok && got.receivedNs >= 0 ? got.receivedNs : 0;
    return d;
  }

 private:
  stbmon::MulticastReceiver receiver_;
  bool ready_ = false;
};

void WriteLargeCatalogue(const testsupport::TempDir& dir) {
  test::WriteFile(dir.File("big.bin"), test::Noise(kPictureBytes, 1));
  std::string ini = "[system]\r\ntotal_pic=" + std::to_string(kAds) +
                    "\r\nad_version=3\r\nbitrate=" + std::to_string(kRate) + "\r\nport=" +
                    std::to_string(kPort) + "\r\n";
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
  WriteLargeCatalogue(dir);
  TimestampedReceiver receiver;
  ASSERT_TRUE(receiver.Ready());
  testsupport::LineRecorder status;
  HeldPictures pictures(dir.Path());
  CSendThread engine(dir.Path());
  engine.SetStatusLineTarget(&status);
  engine.SetPictureReader(&pictures);
  ASSERT_TRUE(engine.Start());

  stbmon::StreamMonitor monitor;
  std::vector<std::int64_t> arrivals;
  const auto take = [&](const TimestampedReceiver::Datagram& d) {
    monitor.FeedDatagram(d.bytes, d.arrivalNs / 1'000'000);
    arrivals.push_back(d.arrivalNs);
  };
  // On the air: a few datagrams of the first load.
  while (arrivals.size() < 5) {
    const auto d = receiver.Receive();
    ASSERT_FALSE(d.bytes.empty()) << "nothing on the air";
    take(d);
  }
  test::WriteFile(dir.File("big.bin"), test::Noise(kPictureBytes, 2));  // every ad changes
  const std::size_t reloadAt = arrivals.size();
  pictures.hold_.store(true);
  ASSERT_TRUE(engine.Reload());
  // The air goes on while the new store is being built.
  while (arrivals.size() < reloadAt + kDatagramsDuringTheBuild) {
    const auto d = receiver.Receive();
    ASSERT_FALSE(d.bytes.empty()) << "the air fell silent during the reload";
    ASSERT_NE(VersionIn(d.bytes), 4);
    take(d);
  }
  EXPECT_TRUE(pictures.held_.load()) << "the build was still under way";
  pictures.released_.store(true);
  int newVersion = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    const auto d = receiver.Receive();
    ASSERT_FALSE(d.bytes.empty()) << "the air fell silent during the reload";
    take(d);
    if (VersionIn(d.bytes) == 4) newVersion = 4;
    if (newVersion == 4 && arrivals.size() > reloadAt + 40) break;
  }
  engine.Stop();
  ASSERT_EQ(newVersion, 4) << "the new ads, under the raised version, reached the air";
  EXPECT_TRUE(status.Contains("Reloaded: the new ads are on the air, ad_version 4"));

  std::int64_t longest = 0;
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    longest = std::max(longest, arrivals[i] - arrivals[i - 1]);
  }
  // The rule spaces the datagrams one interval apart; the reload adds
  // nothing to that but a busy machine's late wake-up.
  const std::int64_t intervalNs = 1'000'000'000 / DatagramsPerSecond(kRate);
  EXPECT_LE(longest, intervalNs + std::chrono::nanoseconds(kSchedulingSlack).count())
      << "longest gap " << static_cast<double>(longest) / 1e6 << " ms against a pacing interval of "
      << static_cast<double>(intervalNs) / 1e6 << " ms";
  EXPECT_EQ(monitor.Faults().FaultCount(), 0u);
  for (const auto& fault : monitor.Faults().Entries()) {
    ADD_FAILURE() << stbmon::FaultKindName(fault.kind) << ": " << fault.message;
  }
}

}  // namespace
}  // namespace plakor
