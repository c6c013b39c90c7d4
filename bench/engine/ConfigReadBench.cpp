// Reading the settings of a build from a large adv_config.ini: 255 ads among
// many junk sections, with tiny pictures so the configuration dominates.
// The time per section should stay flat as the junk grows (one reading,
// one parse, an index by section name).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/engine/EngineBenchSupport.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/StreamBuilder.h"

namespace {

// Builds once from a file with `junk` extra sections; returns wall seconds.
double BuildWithJunk(const std::string& dir, int junk) {
  using namespace plakor;
  {
    std::ofstream ini(dir + "/adv_config.ini", std::ios::binary | std::ios::trunc);
    ini << "[system]\r\ntotal_pic=255\r\nad_version=1\r\nbitrate=100\r\n";
    for (int j = 0; j < junk / 2; ++j) ini << "[junk-" << j << "]\r\nkey=value\r\nother=1\r\n";
    for (int n = 1; n <= kMaxAds; ++n) {
      ini << "[pic-" << n << "]\r\npath=p.bin\r\nname=p\r\nadv_type=1\r\npic_type=0\r\n"
          << "text1=one\r\ntext2=two\r\npos_x=10\r\npos_y=20\r\nduration=5\r\nstb_type=2\r\n"
          << "program_no=1,2,3,4,5\r\n";
    }
    for (int j = junk / 2; j < junk; ++j) ini << "[junk-" << j << "]\r\nkey=value\r\nother=1\r\n";
  }
  FilePictureReader pictures(dir);
  AdStream stream;
  const double t0 = bench::MonotonicSeconds();
  const IniSnapshot config = IniSnapshot::FromFile(dir + "/adv_config.ini");
  const StreamBuildOutcome outcome = BuildAdStream(config, pictures, stream, platform::NoLines());
  const double seconds = bench::MonotonicSeconds() - t0;
  if (outcome != StreamBuildOutcome::kBuilt || !stream.HasSections()) std::printf("  (build failed)\n");
  return seconds;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/plakor-config-bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  std::ofstream(dir + "/p.bin", std::ios::binary) << "tiny picture";
  std::printf("build of 255 ads among junk sections (one reading of adv_config.ini per build)\n");
  std::printf("%14s %12s %18s\n", "junk sections", "build ms", "us per 1000 lines");
  for (const int junk : {0, 1000, 10000, 100000}) {
    const double seconds = BuildWithJunk(dir, junk);
    const double lines = 2.0 + 255 * 13.0 + junk * 3.0;
    std::printf("%14d %12.1f %18.1f\n", junk, seconds * 1e3, seconds * 1e6 / lines * 1000);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
