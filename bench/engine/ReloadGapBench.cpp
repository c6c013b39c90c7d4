// A reload of the largest catalogue (255 ads of a 783,360-byte picture)
// while the old one is on the air at 100 KB/s: the longest gap between
// datagrams (kernel arrival times) against the pacing interval, and the
// time from the reload request to the first datagram of the new content.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "EngineBenchSupport.h"
#include "engine/CSendThread.h"
#include "engine/Pacer.h"
#include "sink/Ipv4Address.h"
#include "stbmon/MulticastReceiver.h"

namespace {

constexpr std::uint16_t kPort = 10041;
constexpr int kRate = 100;

std::int64_t RealtimeNanos() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);  // the clock of SO_TIMESTAMPNS
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void WritePicture(const std::string& path, int seed) {
  std::vector<char> picture(plakor::kMaxPictureBytes);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 131 + seed);
  std::ofstream(path, std::ios::binary).write(picture.data(), static_cast<std::streamsize>(picture.size()));
}

}  // namespace

int main() {
  using namespace plakor;
  char pattern[] = "/tmp/plakor-reload-bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  WritePicture(dir + "/picture.jpg", 7);
  {
    std::ofstream ini(dir + "/adv_config.ini", std::ios::binary);
    ini << "[system]\r\ntotal_pic=255\r\nad_version=1\r\nbitrate=" << kRate << "\r\nport=" << kPort
        << "\r\n";
    for (int n = 1; n <= kMaxAds; ++n) ini << "[pic-" << n << "]\r\npath=picture.jpg\r\n";
  }

  stbmon::MulticastReceiver receiver;
  if (!receiver.Open(sink::InetAddr("224.1.1.1"), kPort, htonl(INADDR_LOOPBACK)).empty()) {
    std::printf("reload gap: no receiver (run inside scripts/netns-run)\n");
    return 0;
  }
  struct Arrival {
    std::int64_t ns;
    int version;
  };
  std::vector<std::uint8_t> buffer(stbmon::MulticastReceiver::kMaxDatagramBytes);
  const auto receive = [&](Arrival& a) {
    const stbmon::ReceiveResult got = receiver.Receive(buffer, 5000);
    if (got.status != stbmon::ReceiveStatus::kDatagram || got.size < 188) return false;
    a.ns = got.receivedNs >= 0 ? got.receivedNs : 0;
    a.version = (buffer[1] & 0x40) != 0 ? (buffer[4 + 1 + 5] >> 1) & 0x1F : -1;
    return true;
  };

  CSendThread engine(dir);
  engine.Start();
  std::vector<Arrival> arrivals;
  Arrival a{};
  while (arrivals.size() < 50 && receive(a)) arrivals.push_back(a);  // on the air
  const double peakBefore = bench::PeakRssMegabytes();
  WritePicture(dir + "/picture.jpg", 9);  // every ad changes
  const std::int64_t reloadNs = RealtimeNanos();
  engine.Reload();
  std::int64_t firstNewNs = 0;
  while (receive(a)) {
    arrivals.push_back(a);
    if (a.version == 2 && firstNewNs == 0) firstNewNs = a.ns;
    if (firstNewNs != 0 && a.ns - firstNewNs > 1'000'000'000) break;
  }
  engine.Stop();
  std::filesystem::remove_all(dir);

  std::int64_t longest = 0;
  std::int64_t longestAt = 0;
  std::int64_t longestAway = 0;  // away from the reload: the rule's own longest gap
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    const std::int64_t gap = arrivals[i].ns - arrivals[i - 1].ns;
    if (gap > longest) longestAt = arrivals[i].ns;
    longest = std::max(longest, gap);
    if (arrivals[i].ns < reloadNs) longestAway = std::max(longestAway, gap);
  }
  const double interval = 1000.0 / static_cast<double>(DatagramsPerSecond(kRate));
  std::printf("reload of 255 ads of %zu bytes at %d KB/s, %zu datagrams received\n",
              kMaxPictureBytes, kRate, arrivals.size());
  if (firstNewNs == 0) {
    std::printf("  the new content did not reach the air\n");
    return 0;
  }
  std::printf("  longest gap across the reload %.2f ms; pacing interval %.2f ms (goal: no longer); "
              "longest seen before the reload %.2f ms\n",
              static_cast<double>(longest) / 1e6, interval, static_cast<double>(longestAway) / 1e6);
  std::printf("  the longest gap ended %.3f s after the reload request, %.3f s from the first new datagram\n",
              static_cast<double>(longestAt - reloadNs) / 1e9, static_cast<double>(longestAt - firstNewNs) / 1e9);
  std::printf("  reload request to the first datagram of the new content: %.3f s\n",
              static_cast<double>(firstNewNs - reloadNs) / 1e9);
  std::printf("  peak RSS %.1f MB (%.1f MB before the reload; both stores live while it builds)\n",
              bench::PeakRssMegabytes(), peakBefore);
  return 0;
}
