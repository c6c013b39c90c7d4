// What a reload costs when one ad of the largest catalogue changed (255
// ads, each its own picture of 783,360 bytes, at 100 KB/s): the time from
// the request to the new store being ready, the memory it adds while the
// old store is on the air, and the longest gap between two datagrams
// across it against the pacing interval. Three reloads, each changing
// another ad; nothing is sent on a network (the datagrams are counted).
// Then the build alone, beside a store that stays, three times.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine/EngineBenchSupport.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/CSendThread.h"
#include "plakor/config/SentContentRecord.h"
#include "plakor/engine/ContentPrint.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/StreamBuilder.h"

namespace {

constexpr int kRate = 100;
constexpr int kReloads = 3;
constexpr auto kPollBound = std::chrono::seconds(30);

std::string PictureName(int n) { return "picture-" + std::to_string(n) + ".jpg"; }

void WriteConfig(const std::string& dir, int version) {
  std::ofstream ini(dir + "/adv_config.ini", std::ios::binary);
  ini << "[system]\r\ntotal_pic=255\r\nad_version=" << version << "\r\nbitrate=" << kRate << "\r\n";
  for (int n = 1; n <= plakor::kMaxAds; ++n) ini << "[pic-" << n << "]\r\npath=" << PictureName(n) << "\r\n";
}

// Rewritten in place, as an upload that overwrites the file does.
void WritePicture(const std::string& path, int seed) {
  std::vector<char> picture(plakor::kMaxPictureBytes);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 131 + static_cast<std::size_t>(seed));
  std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc)
      .write(picture.data(), static_cast<std::streamsize>(picture.size()));
}

double StatusMegabytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string wanted = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(wanted, 0) == 0) return std::atof(line.c_str() + wanted.size()) / 1024.0;
  }
  return 0;
}

// Sets the peak to what is resident now; false where the kernel cannot.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

// Keeps each datagram's time and nothing else.
class TimedSink final : public sink::DatagramSink {
 public:
  int SendDatagram(std::span<const std::uint8_t> d) override {
    std::lock_guard lock(mutex_);
    times_.push_back(std::chrono::steady_clock::now());
    return static_cast<int>(d.size());
  }
  std::vector<std::chrono::steady_clock::time_point> Times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return times_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> times_;
};

template <typename Done>
bool Poll(Done done) {
  const auto until = std::chrono::steady_clock::now() + kPollBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

}  // namespace

int main() {
  using namespace plakor;
  using Clock = std::chrono::steady_clock;
  char pattern[] = "/tmp/plakor-reload-cost.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  for (int n = 1; n <= kMaxAds; ++n) WritePicture(dir + "/" + PictureName(n), n);
  WriteConfig(dir, 1);
  // A picture changed within the last seconds may be read again by a
  // reload; the catalogue of a real head-end has been still for longer.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));

  TimedSink air;
  platform::SteadyStoppableWait clock;
  CSendThread engine(dir, clock, [&air](const sink::UdpOptions&, sink::SocketSetup& setup, int& error) {
    setup = sink::SocketSetup::kReady;
    error = 0;
    struct Forward final : sink::DatagramSink {
      explicit Forward(TimedSink& to) : to_(to) {}
      int SendDatagram(std::span<const std::uint8_t> d) override { return to_.SendDatagram(d); }
      TimedSink& to_;
    };
    return std::make_unique<Forward>(air);
  });
  const double startSeconds = bench::MonotonicSeconds();
  engine.Start();
  if (!Poll([&] { return engine.LoadsDone() >= 1 && air.Count() > 50; })) {
    std::printf("reload cost: the first build did not reach the air\n");
    return 1;
  }
  std::printf("reload cost, 255 ads of %zu bytes, one changed each time, %d KB/s\n", kMaxPictureBytes, kRate);
  std::printf("  first build and on the air: %.3f s, resident %.1f MB\n", bench::MonotonicSeconds() - startSeconds,
              StatusMegabytes("VmRSS"));
  const double interval = 1000.0 / static_cast<double>(DatagramsPerSecond(kRate));
  for (int r = 0; r < kReloads; ++r) {
    const int ad = 200 + r * 17;
    WritePicture(dir + "/" + PictureName(ad), 1000 + r);
    WriteConfig(dir, 2 + r);
    // Past the quiet a reader waits for after a file changed: the build alone is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const bool peakReset = ResetPeak();
    const double residentBefore = StatusMegabytes("VmRSS");
    const std::uint64_t loadsBefore = engine.LoadsDone();
    const std::size_t sentBefore = air.Count();
    const auto asked = Clock::now();
    engine.ReloadOnAir();
    if (!Poll([&] { return engine.NewStoreWaiting() || engine.LoadsDone() > loadsBefore; })) {
      std::printf("  reload %d: no new store\n", r + 1);
      return 1;
    }
    const auto ready = Clock::now();
    Poll([&] { return engine.LoadsDone() > loadsBefore; });
    const double peak = StatusMegabytes("VmHWM");
    const std::size_t until = air.Count() + static_cast<std::size_t>(DatagramsPerSecond(kRate)) / 2;
    Poll([&] { return air.Count() >= until; });
    const auto times = air.Times();
    const auto longestGap = [&times](std::size_t from, std::size_t to) {
      double longest = 0;
      for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
        longest = std::max(longest, std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
      }
      return longest;
    };
    const double longest = longestGap(sentBefore, times.size());
    // The machine's own delays: the same span of datagrams before the reload.
    const std::size_t span = times.size() - sentBefore;
    const double longestBefore = longestGap(sentBefore > span ? sentBefore - span : 0, sentBefore);
    std::printf("  reload %d (ad %d): build %.2f ms, memory added %s%.1f MB, longest gap %.2f ms "
                "(before it %.2f ms; pacing interval %.2f ms)\n",
                r + 1, ad, std::chrono::duration<double, std::milli>(ready - asked).count(),
                peakReset ? "" : "(peak of the process) ", peak - residentBefore, longest, longestBefore, interval);
  }
  engine.Stop();

  // The build alone, as a reload's thread makes it beside the store on the
  // air, and the print the version keeper takes of it.
  FilePictureReader pictures(dir);
  const auto config = [&dir] { return IniSnapshot::FromFile(dir + "/adv_config.ini"); };
  auto onAir = std::make_unique<AdStream>();
  BuildAdStream(config(), pictures, *onAir, platform::NoLines());
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));  // every picture's state settled
  BuildAdStream(config(), pictures, *onAir, platform::NoLines());
  for (int r = 0; r < kReloads; ++r) {
    const int ad = 100 + r * 13;
    WritePicture(dir + "/" + PictureName(ad), 2000 + r);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    auto fresh = std::make_unique<AdStream>();
    const double residentBefore = StatusMegabytes("VmRSS");
    const bool peakReset = ResetPeak();
    const auto begin = Clock::now();
    const double cpuBegin = bench::ThreadCpuSeconds();
    BuildAdStream(config(), pictures, *fresh, platform::NoLines(), nullptr, onAir.get());
    const double cpu = bench::ThreadCpuSeconds() - cpuBegin;
    const auto built = Clock::now();
    const std::uint64_t print = ContentPrint(*fresh, static_cast<std::uint8_t>(r + 7));
    const auto printed = Clock::now();
    int shared = 0;
    for (std::size_t i = 0; i < fresh->ads.size(); ++i) shared += fresh->ads[i].sections == onAir->ads[i].sections ? 1 : 0;
    // On a busy machine the processor time says more than the time it took.
    std::printf("  the build alone %d (ad %d): %.2f ms (processor %.2f ms), %d of 255 ads shared, memory added %s%.1f MB; "
                "the print under another version %.2f ms (%016llx)\n",
                r + 1, ad, std::chrono::duration<double, std::milli>(built - begin).count(), cpu * 1000, shared,
                peakReset ? "" : "(peak of the process) ", StatusMegabytes("VmHWM") - residentBefore,
                std::chrono::duration<double, std::milli>(printed - built).count(),
                static_cast<unsigned long long>(print));
    onAir = std::move(fresh);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
