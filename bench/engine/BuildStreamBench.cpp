// BuildStream for the largest catalogue: 255 ads of the largest picture
// that is sent whole (783,360 bytes), read from a real adv_config.ini and a
// real file. Time against the floor (reading the same bytes, nothing else)
// and peak memory against the section bytes built.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/engine/EngineBenchSupport.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/StreamBuilder.h"
#include "common/files/BoundedFileReader.h"

int main() {
  using namespace plakor;
  constexpr std::size_t kPictureBytes = kMaxPictureBytes;
  char pattern[] = "/tmp/plakor-build-bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  {
    std::vector<char> picture(kPictureBytes);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 131 + 7);
    std::ofstream(dir + "/picture.jpg", std::ios::binary)
        .write(picture.data(), static_cast<std::streamsize>(picture.size()));
    std::ofstream ini(dir + "/adv_config.ini", std::ios::binary);
    ini << "[system]\r\ntotal_pic=255\r\nad_version=1\r\nbitrate=100\r\n";
    for (int n = 1; n <= kMaxAds; ++n) {
      ini << "[pic-" << n << "]\r\npath=picture.jpg\r\nname=picture.jpg\r\nadv_type=1\r\n"
          << "pic_type=0\r\ntext1=text one\r\ntext2=text two\r\npos_x=10\r\npos_y=20\r\n"
          << "duration=5\r\nstb_type=2\r\nprogram_no=1,2,3,4,5\r\n";
    }
  }

  const double rssBefore = bench::PeakRssMegabytes();
  FilePictureReader pictures(dir);
  AdStream stream;
  const double t0 = bench::MonotonicSeconds();
  const double cpu0 = bench::ThreadCpuSeconds();
  const IniSnapshot ini = IniSnapshot::FromFile(dir + "/adv_config.ini");
  const StreamBuildOutcome outcome = BuildAdStream(ini, pictures, stream, platform::NoLines());
  const double seconds = bench::MonotonicSeconds() - t0;
  const double cpu = bench::ThreadCpuSeconds() - cpu0;
  const double peak = bench::PeakRssMegabytes();

  // The floor: the same 255 readings of the picture (warm in the page cache, as for the build).
  std::vector<std::uint8_t> scratch;
  std::size_t readBytes = 0;
  const double f0 = bench::MonotonicSeconds();
  for (int n = 0; n < kMaxAds; ++n) {
    const files::ReadOutcome read = files::ReadFilePrefix(dir + "/picture.jpg", kMaxPictureBytes, scratch);
    if (read.Ok()) readBytes += scratch.size();
  }
  const double floorSeconds = bench::MonotonicSeconds() - f0;
  // What fresh memory for the same section bytes costs here, filled once (no reading, no CRC).
  double freshSeconds = 0;
  {
    const double m0 = bench::MonotonicSeconds();
    std::vector<std::vector<std::uint8_t>> fresh(kMaxAds);
    for (auto& block : fresh) block.assign(stream.SectionBytes() / kMaxAds, 0x47);
    freshSeconds = bench::MonotonicSeconds() - m0;
  }
  const double sectionMb = static_cast<double>(stream.SectionBytes()) / (1024.0 * 1024.0);
  std::filesystem::remove_all(dir);

  int sections = 0;
  for (const AdSlot& slot : stream.ads) sections += slot.SectionCount();
  std::printf("BuildStream: 255 ads of %zu KB (%d sections), built=%s\n", kPictureBytes / 1024,
              sections, outcome == StreamBuildOutcome::kBuilt ? "yes" : "no");
  std::printf("  wall %.3f s, cpu %.3f s (goal: 0.5 s at most)\n", seconds, cpu);
  std::printf("  floor: reading the same %.1f MB %.3f s; build / floor %.2f\n",
              static_cast<double>(readBytes) / (1024.0 * 1024.0), floorSeconds,
              seconds / floorSeconds);
  std::printf("  for comparison, plain fresh heap memory for the section bytes, filled once: %.3f s "
              "(the store's arena on huge pages does not pay it)\n",
              freshSeconds);
  std::printf("  section bytes %.1f MB; peak RSS %.1f MB (%.1f MB before the build)\n", sectionMb,
              peak, rssBefore);
  std::printf("  peak / section bytes: %.3f; budget 1.1 x sections + 20 MB = %.1f MB\n",
              peak / sectionMb, 1.1 * sectionMb + 20);
  return 0;
}
