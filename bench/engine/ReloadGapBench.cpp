// Reloads of the largest catalogue (255 ads of a 783,360-byte picture)
// while the old one is on the air at 100 KB/s: the longest gap between
// datagrams (kernel arrival times) against the pacing interval, and the
// time from the reload request to the first datagram of the new content:
// twice through the engine's Reload (what SIGHUP and --follow call), once
// by SIGHUP to the headless program, with its peak memory across it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/engine/EngineBenchSupport.h"
#include "plakor/engine/CSendThread.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/PictureReader.h"
#include "plakor/engine/StreamBuilder.h"
#include "common/sink/Ipv4Address.h"
#include "tools/stb-monitor/stbmon/MulticastReceiver.h"

extern char** environ;

namespace {

constexpr std::uint16_t kPort = 10041;
constexpr int kRate = 100;

std::int64_t RealtimeNanos() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);  // the clock of SO_TIMESTAMPNS
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void WriteConfig(const std::string& dir, int version) {
  std::ofstream ini(dir + "/adv_config.ini", std::ios::binary);
  ini << "[system]\r\ntotal_pic=255\r\nad_version=" << version << "\r\nbitrate=" << kRate
      << "\r\nport=" << kPort << "\r\n";
  for (int n = 1; n <= plakor::kMaxAds; ++n) ini << "[pic-" << n << "]\r\npath=picture.jpg\r\n";
}

void WritePicture(const std::string& path, int seed) {
  std::vector<char> picture(plakor::kMaxPictureBytes);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 131 + seed);
  std::ofstream(path, std::ios::binary).write(picture.data(), static_cast<std::streamsize>(picture.size()));
}

struct Arrival {
  std::int64_t ns;
  int version;
};

class Air {
 public:
  bool Open() {
    return receiver_.Open(sink::InetAddr("224.1.1.1"), kPort, htonl(INADDR_LOOPBACK)).empty();
  }
  bool Receive(Arrival& a) {
    const stbmon::ReceiveResult got = receiver_.Receive(buffer_, 5000);
    if (got.status != stbmon::ReceiveStatus::kDatagram || got.size < 188) return false;
    a.ns = got.receivedNs >= 0 ? got.receivedNs : 0;
    a.version = (buffer_[1] & 0x40) != 0 ? (buffer_[4 + 1 + 5] >> 1) & 0x1F : -1;
    return true;
  }

  // Drops what is waiting: datagrams of a sender that has gone.
  void Drain() {
    while (receiver_.Receive(buffer_, 0).status == stbmon::ReceiveStatus::kDatagram) {
    }
  }

 private:
  stbmon::MulticastReceiver receiver_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(stbmon::MulticastReceiver::kMaxDatagramBytes);
};

std::string Describe(std::vector<std::int64_t> gaps) {
  if (gaps.empty()) return "none";
  std::sort(gaps.begin(), gaps.end());
  char text[128];
  std::snprintf(text, sizeof text, "%zu gaps, median %.2f ms, 99th %.2f ms, longest %.2f ms",
                gaps.size(), static_cast<double>(gaps[gaps.size() / 2]) / 1e6,
                static_cast<double>(gaps[gaps.size() * 99 / 100]) / 1e6,
                static_cast<double>(gaps.back()) / 1e6);
  return text;
}

// Two seconds on the air, a change, the reload, and a second of the new
// content: the gaps before it (the machine's own scheduling delays), while
// it builds and switches (up to 50 ms past the first new datagram), and after.
void MeasureReload(const char* what, const std::function<void()>& reload, Air& air,
                   const std::function<void()>& change, int newVersion) {
  using namespace plakor;
  const std::size_t before = 2 * static_cast<std::size_t>(DatagramsPerSecond(kRate));
  std::vector<Arrival> arrivals;
  Arrival a{};
  while (arrivals.size() < before && air.Receive(a)) arrivals.push_back(a);
  change();
  const std::int64_t reloadNs = RealtimeNanos();
  reload();
  std::int64_t firstNewNs = 0;
  while (air.Receive(a)) {
    arrivals.push_back(a);
    if (a.version == newVersion && firstNewNs == 0) firstNewNs = a.ns;
    if (firstNewNs != 0 && a.ns - firstNewNs > 1'000'000'000) break;
  }
  std::printf("%s\n", what);
  if (firstNewNs == 0) {
    std::printf("  the new content did not reach the air\n");
    return;
  }
  std::vector<std::int64_t> gapsBefore;
  std::vector<std::int64_t> gapsAcross;
  std::vector<std::int64_t> gapsAfter;
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    const std::int64_t gap = arrivals[i].ns - arrivals[i - 1].ns;
    if (arrivals[i].ns < reloadNs) {
      gapsBefore.push_back(gap);
    } else if (arrivals[i].ns <= firstNewNs + 50'000'000) {
      gapsAcross.push_back(gap);
    } else {
      gapsAfter.push_back(gap);
    }
  }
  const double interval = 1000.0 / static_cast<double>(DatagramsPerSecond(kRate));
  std::int64_t longest = 0;
  std::int64_t longestEnd = 0;
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    const std::int64_t gap = arrivals[i].ns - arrivals[i - 1].ns;
    if (arrivals[i].ns >= reloadNs && arrivals[i].ns <= firstNewNs + 50'000'000 && gap > longest) {
      longest = gap;
      longestEnd = arrivals[i].ns;
    }
  }
  std::printf("  longest gap across the reload %.2f ms, ending %.3f s from the first new datagram; "
              "pacing interval %.2f ms (goal: no longer)\n",
              static_cast<double>(longest) / 1e6, static_cast<double>(longestEnd - firstNewNs) / 1e9,
              interval);
  std::printf("  before the reload: %s\n  across it:         %s\n  after it:          %s\n",
              Describe(gapsBefore).c_str(), Describe(gapsAcross).c_str(), Describe(gapsAfter).c_str());
  std::printf("  reload request to the first datagram of the new content: %.3f s\n",
              static_cast<double>(firstNewNs - reloadNs) / 1e9);
}

}  // namespace

int main() {
  using namespace plakor;
  char pattern[] = "/tmp/plakor-reload-bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  WritePicture(dir + "/picture.jpg", 7);
  WriteConfig(dir, 1);
  Air air;
  if (!air.Open()) {
    std::printf("reload gap: no receiver (run inside scripts/netns-run)\n");
    return 0;
  }
  std::printf("reloads of 255 ads of %zu bytes at %d KB/s (kernel arrival times)\n",
              kMaxPictureBytes, kRate);
  CSendThread engine(dir);
  engine.Start();
  // As the window saves an edit: the picture and a raised ad_version.
  const auto reload = [&engine] { engine.ReloadOnAir(); };
  MeasureReload("every picture replaced and ad_version raised:", reload, air,
                [&] {
                  WritePicture(dir + "/picture.jpg", 9);
                  WriteConfig(dir, 2);
                },
                2);
  // A picture replaced on disk alone: the engine raises ad_version itself,
  // in the file and in the store it built.
  MeasureReload("every picture replaced, ad_version left (the engine raises it):", reload, air, [&] { WritePicture(dir + "/picture.jpg", 11); }, 3);
  engine.Stop();
  const double peakMb = bench::PeakRssMegabytes();
  plakor::AdStream store;  // the size of one store, built as the engine builds it
  plakor::FilePictureReader pictures(dir);
  plakor::BuildAdStream(plakor::IniSnapshot::FromFile(dir + "/adv_config.ini"), pictures, store, platform::NoLines());
  std::printf("peak RSS %.1f MB for stores of %.1f MB (two live while a reload builds)\n", peakMb,
              static_cast<double>(store.SectionBytes()) / (1024.0 * 1024.0));

  // The headless program, reloaded by SIGHUP as systemctl reload does.
  air.Drain();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = PLAKOR_BINARY;
  std::vector<char*> argv = {program.data(), const_cast<char*>("--headless"),
                             const_cast<char*>("--data-dir"), const_cast<char*>(dir.c_str()), nullptr};
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (spawned) {
    MeasureReload("plakor --headless, SIGHUP after every picture was replaced and ad_version raised:",
                  [pid] { ::kill(pid, SIGHUP); }, air,
                  [&] {
                    WritePicture(dir + "/picture.jpg", 13);
                    WriteConfig(dir, 4);
                  },
                  4);
    std::printf("  peak memory of the headless sender %.1f MB, across the reload\n", bench::VmHwmMegabytes(pid));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  } else {
    std::printf("cannot run %s\n", program.c_str());
  }
  std::filesystem::remove_all(dir);
  return 0;
}
