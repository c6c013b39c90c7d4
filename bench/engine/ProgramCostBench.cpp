// The plakor program as an operator runs it (plakor --headless: its sending
// thread, its watch of the group for another sender, its service loop)
// against what sending alone costs, each pair measured in the same run:
// - its CPU at 100 KB/s against the floor of one timed sleep and one sendto
//   per datagram at the same rate, both running at once;
// - its ceiling (a rate it cannot reach) against a bare sendto loop, taking
//   turns (the program held with SIGSTOP while the bare loop runs), both
//   counted by the kernel (UDP OutDatagrams).
// The program sends to 224.1.1.1, which its watch joins, so the kernel
// loops every datagram back to the host: that is the program's normal case
// (and a monitor on the head-end's host does the same). The floor the goal
// is set against sends to 224.1.1.2, which a member joins with the watch's
// own socket and filter, so it pays that loop-back too; a second floor, in
// turn, sends to 224.1.1.4, which nobody on the host joined: sending and
// nothing else. The bare loop of the ceiling sends there too.
// Each figure is taken three times; the median is named with the spread.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine/EngineBenchSupport.h"
#include "plakor/engine/GroupWatchSocket.h"
#include "plakor/engine/Pacer.h"

extern char** environ;

namespace {

using plakor::bench::KernelUdpOutDatagrams;
using plakor::bench::MonotonicSeconds;

constexpr std::uint16_t kProgramPort = 10071;
constexpr const char* kFloorGroup = "224.1.1.2";      // a member on the host, as the program's group
constexpr const char* kLoneFloorGroup = "224.1.1.4";  // no member on the host
constexpr int kRuns = 3;                        // each figure, for its median
constexpr int kAds = 20;                        // a catalogue of 20 ads of 300 KB
constexpr std::size_t kPictureBytes = 300 * 1024;
constexpr std::int64_t kUnreachableRate = 2'000'000'000;  // KB/s
constexpr double kSettleSeconds = 0.5;          // after the first datagram: the build's work is done
constexpr double kOnAirBoundSeconds = 30;
constexpr double kSlice = 0.5;                  // seconds of each turn of the ceiling

// A data folder with the catalogue at `rate`, removed with the object.
class Catalogue {
 public:
  explicit Catalogue(std::int64_t rate) {
    char pattern[] = "/tmp/plakor-program-bench.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    std::vector<char> picture(kPictureBytes);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 131 + 7);
    std::ofstream(dir_ + "/picture.jpg", std::ios::binary)
        .write(picture.data(), static_cast<std::streamsize>(picture.size()));
    std::ofstream ini(dir_ + "/adv_config.ini", std::ios::binary);
    ini << "[system]\r\ntotal_pic=" << kAds << "\r\nad_version=1\r\nbitrate=" << rate
        << "\r\nip=224.1.1.1\r\nport=" << kProgramPort << "\r\n";
    for (int n = 1; n <= kAds; ++n) ini << "[pic-" << n << "]\r\npath=picture.jpg\r\n";
  }
  ~Catalogue() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// plakor --headless on a folder, its output dropped; ended with SIGTERM.
class Program {
 public:
  explicit Program(const std::string& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = PLAKOR_BINARY;
    std::vector<char*> argv = {program.data(), const_cast<char*>("--headless"),
                               const_cast<char*>("--data-dir"), const_cast<char*>(dir.c_str()),
                               nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0) ::clock_getcpuclockid(pid_, &cpuClock_);
  }
  ~Program() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  bool Started() const { return pid_ > 0; }
  // Every thread's CPU time so far.
  double CpuSeconds() const {
    timespec ts{};
    if (::clock_gettime(cpuClock_, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  void Hold() {
    ::kill(pid_, SIGSTOP);
    // The signal stops the threads a little later: wait until each one is.
    const double until = MonotonicSeconds() + 1;
    while (!AllStopped() && MonotonicSeconds() < until) std::this_thread::yield();
  }
  void Resume() { ::kill(pid_, SIGCONT); }

 private:
  bool AllStopped() const {
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream stat(task.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const auto close = line.rfind(')');
      if (close == std::string::npos || close + 2 >= line.size()) continue;
      if (line[close + 2] != 'T' && line[close + 2] != 't') return false;
    }
    return true;
  }
  pid_t pid_ = -1;
  clockid_t cpuClock_ = CLOCK_MONOTONIC;
};

// Waits (bounded) until datagrams leave in this namespace, then for the build's work to settle.
bool WaitOnAir() {
  const std::uint64_t before = KernelUdpOutDatagrams();
  const double until = MonotonicSeconds() + kOnAirBoundSeconds;
  while (KernelUdpOutDatagrams() == before) {
    if (MonotonicSeconds() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
  return true;
}

// The floor: an absolute-deadline sleep and one sendto per datagram to
// `group`; its thread's CPU. With `member`, the group is joined on the host
// as the program's watch joins its own: the same socket, whose filter drops
// the floor's datagrams as the watch's drops the program's.
double FloorCpuSeconds(const char* group, bool member, std::int64_t perSecond, double seconds) {
  plakor::bench::BareMulticastSender floor(sink::InetAddr(group));
  plakor::GroupWatchSocket listener;
  if (member) {
    const std::uint16_t port = plakor::bench::BenchUdpOptions().port;
    // The floor's datagrams are 0x47 bytes: the PID its first packet reads.
    constexpr std::uint16_t kFloorPid = 0x0747;
    std::string problem = listener.Open(sink::InetAddr(group), port, 0);
    if (problem.empty()) problem = listener.PassOnlyOthers(kFloorPid, floor.LocalEndpoint());
    if (!problem.empty()) {
      std::printf("the floor's group member could not be made: %s\n", problem.c_str());
    }
  }
  const double cpu0 = plakor::bench::ThreadCpuSeconds();
  plakor::bench::RunPacedFloor(floor, perSecond, static_cast<std::int64_t>(seconds * static_cast<double>(perSecond)));
  return plakor::bench::ThreadCpuSeconds() - cpu0;
}

struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

void PrintSpread(const char* what, const Spread& s, const char* unit) {
  std::printf("%-44s median %10.3f%s (%.3f to %.3f)\n", what, s.median, unit, s.low, s.high);
}

void MeasureCpuAt100(double seconds) {
  const Catalogue catalogue(100);
  Program program(catalogue.Dir());
  if (!program.Started() || !WaitOnAir()) {
    std::printf("cpu at 100 KB/s: the program did not come on the air\n");
    return;
  }
  std::vector<double> programPercent;
  std::vector<double> floorPercent;
  std::vector<double> loneFloorPercent;
  std::vector<double> ratio;
  std::vector<double> loneRatio;
  const std::int64_t perSecond = plakor::DatagramsPerSecond(100);
  // One floor at a time beside the program: two floors at once would share
  // their timer wakes and each look cheaper than it is.
  for (int run = 0; run < kRuns; ++run) {
    double t0 = MonotonicSeconds();
    double programCpu0 = program.CpuSeconds();
    const double floorCpu = FloorCpuSeconds(kFloorGroup, true, perSecond, seconds);
    const double programCpu = program.CpuSeconds() - programCpu0;
    const double elapsed = MonotonicSeconds() - t0;
    t0 = MonotonicSeconds();
    programCpu0 = program.CpuSeconds();
    const double loneFloorCpu = FloorCpuSeconds(kLoneFloorGroup, false, perSecond, seconds);
    const double programBesideLoneCpu = program.CpuSeconds() - programCpu0;
    const double loneElapsed = MonotonicSeconds() - t0;
    programPercent.push_back(100 * programCpu / elapsed);
    floorPercent.push_back(100 * floorCpu / elapsed);
    loneFloorPercent.push_back(100 * loneFloorCpu / loneElapsed);
    ratio.push_back(programCpu / floorCpu);
    loneRatio.push_back(programBesideLoneCpu / loneFloorCpu);
  }
  std::printf("cpu at 100 KB/s (%lld datagrams/s), %.1f s a run, %d runs\n",
              static_cast<long long>(plakor::DatagramsPerSecond(100)), seconds, kRuns);
  PrintSpread("plakor --headless, every thread, % of a core", SpreadOf(programPercent), "%");
  PrintSpread("floor (timed sleep + sendto), % of a core", SpreadOf(floorPercent), "%");
  PrintSpread("floor, its group joined by nobody, % of a core", SpreadOf(loneFloorPercent), "%");
  PrintSpread("program / floor (goal 1.1 at most)", SpreadOf(ratio), " x");
  PrintSpread("program / floor with nobody joined", SpreadOf(loneRatio), " x");
}

void MeasureCeiling(double seconds) {
  const Catalogue catalogue(kUnreachableRate);
  Program program(catalogue.Dir());
  if (!program.Started() || !WaitOnAir()) {
    std::printf("ceiling: the program did not come on the air\n");
    return;
  }
  program.Hold();
  const int slices = std::max(1, static_cast<int>(seconds / kSlice));
  std::vector<double> programRate;
  std::vector<double> bareRate;
  std::vector<double> ratio;
  std::vector<double> programCpuPer;
  for (int run = 0; run < kRuns; ++run) {
    double programSeconds = 0, bareSeconds = 0, programCpu = 0;
    std::uint64_t programDatagrams = 0, bareDatagrams = 0;
    for (int i = 0; i < slices; ++i) {
      const std::uint64_t out0 = KernelUdpOutDatagrams();
      const double cpu0 = program.CpuSeconds();
      const double t0 = MonotonicSeconds();
      program.Resume();
      std::this_thread::sleep_for(std::chrono::duration<double>(kSlice));
      program.Hold();
      programSeconds += MonotonicSeconds() - t0;
      programCpu += program.CpuSeconds() - cpu0;
      programDatagrams += KernelUdpOutDatagrams() - out0;

      plakor::bench::BareMulticastSender bare(sink::InetAddr(kLoneFloorGroup));
      const std::uint64_t bare0 = KernelUdpOutDatagrams();
      const double b0 = MonotonicSeconds();
      constexpr int kBatch = 1000;  // look at the clock now and then only
      while (MonotonicSeconds() - b0 < kSlice) {
        for (int k = 0; k < kBatch; ++k) bare.Send();
      }
      bareSeconds += MonotonicSeconds() - b0;
      bareDatagrams += KernelUdpOutDatagrams() - bare0;
    }
    const double programPerSecond = static_cast<double>(programDatagrams) / programSeconds;
    const double barePerSecond = static_cast<double>(bareDatagrams) / bareSeconds;
    programRate.push_back(programPerSecond);
    bareRate.push_back(barePerSecond);
    ratio.push_back(programPerSecond / barePerSecond);
    programCpuPer.push_back(1e6 * programCpu / static_cast<double>(programDatagrams));
  }
  std::printf("ceiling (a rate it cannot reach), %.1f s each a run in %d turns of %.1f s, %d runs\n",
              seconds, slices, kSlice, kRuns);
  PrintSpread("plakor --headless, datagrams/s", SpreadOf(programRate), "");
  PrintSpread("bare sendto loop, datagrams/s", SpreadOf(bareRate), "");
  PrintSpread("program / bare loop (goal 0.8 at least)", SpreadOf(ratio), " x");
  PrintSpread("plakor --headless, cpu us a datagram", SpreadOf(programCpuPer), " us");
}

}  // namespace

int main() {
  const double seconds = plakor::bench::BenchSeconds(3);
  std::printf("plakor --headless as run, against sending alone (on lo)\n");
  MeasureCpuAt100(seconds);
  MeasureCeiling(seconds);
  return 0;
}
