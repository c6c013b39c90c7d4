// The paced send loop against its own rule: for each scenario every
// datagram's send time is compared with the time the rule, on an ideal
// clock, lets the same datagram leave. The lag that stays (the smallest lag
// over the last tenth of the run against that over the first tenth: a
// single late wake-up is not a lasting loss) gives real / rule, 1.0 being
// perfect. Also the sender's CPU against
// the floor of one timed sleep and one sendto per datagram, measured in the
// same run at 100 KB/s.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/engine/EngineBenchSupport.h"
#include "bench/engine/PacingRule.h"
#include "plakor/engine/Pacer.h"
#include "common/platform/StoppableWait.h"
#include "plakor/engine/SendLoop.h"
#include "common/ts/SectionPacketizer.h"

namespace {

using plakor::AdStream;

struct Result {
  std::uint64_t datagrams = 0;
  std::vector<std::int64_t> times;  // ns after the first datagram
  double seconds = 0;
  double cpuSeconds = 0;
};

using plakor::bench::MonotonicNanos;

// Notes when each datagram went out, up to the stop request: the rest of
// the repetition under way then goes out unpaced and says nothing of the pace.
class TimingSink final : public sink::DatagramSink {
 public:
  TimingSink(sink::DatagramSink& to, const std::atomic<bool>& stop) : to_(to), stop_(stop) {
    times.reserve(1 << 20);
  }
  int SendDatagram(std::span<const std::uint8_t> d) override {
    Note(1);
    return to_.SendDatagram(d);
  }
  std::size_t SendDatagrams(std::span<const std::span<const std::uint8_t>> d) override {
    Note(d.size());  // all of them let go now
    return to_.SendDatagrams(d);
  }
  std::vector<std::int64_t> times;

 private:
  void Note(std::size_t datagrams) {
    if (stop_.load()) return;
    const std::int64_t now = MonotonicNanos();  // when the sender let them go
    if (times.empty()) first_ = now;
    times.insert(times.end(), datagrams, now - first_);
  }
  sink::DatagramSink& to_;
  const std::atomic<bool>& stop_;
  std::int64_t first_ = 0;
};

// As a run sends: one pacer for the run, passes back to back.
Result RunPaced(const AdStream& stream, double seconds) {
  using namespace plakor;
  sink::UdpDatagramSink socket(bench::BenchUdpOptions());
  platform::SteadyStoppableWait clock;
  std::atomic<bool> stop{false};
  TimingSink timing(socket, stop);
  ts::ContinuityCounter counter;
  Result result;
  std::thread sender([&] {
    const double cpu0 = bench::ThreadCpuSeconds();
    const double t0 = bench::MonotonicSeconds();
    Pacer pacer(&clock, stream.settings.rate, stop);
    while (!stop.load()) SendStreamPass(stream, timing, counter, pacer, stop, platform::NoLines());
    result.seconds = bench::MonotonicSeconds() - t0;
    result.cpuSeconds = bench::ThreadCpuSeconds() - cpu0;
  });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop.store(true);
  clock.Stop();
  sender.join();
  result.datagrams = timing.times.size();
  result.times = std::move(timing.times);
  return result;
}

// The floor: an absolute-deadline sleep and one sendto per datagram.
Result RunFloor(std::int64_t perSecond, double seconds) {
  plakor::bench::BareMulticastSender floor;
  Result r;
  const double cpu0 = plakor::bench::ThreadCpuSeconds();
  const auto total = static_cast<std::int64_t>(seconds * static_cast<double>(perSecond));
  const std::int64_t startNs = plakor::bench::RunPacedFloor(floor, perSecond, total);
  r.datagrams = static_cast<std::uint64_t>(total);
  r.seconds = static_cast<double>(MonotonicNanos() - startNs) * 1e-9;
  r.cpuSeconds = plakor::bench::ThreadCpuSeconds() - cpu0;
  return r;
}

std::int64_t DatagramsPerPass(const AdStream& stream) {
  std::int64_t n = 0;
  for (const auto& slot : stream.ads) {
    for (int k = 0; k < slot.SectionCount(); ++k) {
      const auto packets =
          static_cast<std::int64_t>(ts::PacketCountForSection(slot.Section(k).size()));
      n += plakor::kRepetitions * ((packets + plakor::kPacketsPerDatagram - 1) / plakor::kPacketsPerDatagram);
    }
  }
  return n;
}

}  // namespace

int main() {
  using namespace plakor;
  const double seconds = bench::BenchSeconds(4);
  std::printf("paced send loop against its rule on an ideal clock, %.1f s per scenario, lo only\n",
              seconds);
  std::printf("%-16s %8s %10s %10s %12s %12s %10s %8s\n", "catalogue", "KB/s", "dg/pass",
              "sent", "real dg/s", "rule dg/s", "real/rule", "cpu %");
  struct Scenario {
    const char* name;
    int ads;
    int sections;
    std::size_t chunk;
  };
  const Scenario scenarios[] = {{"small (40 ads)", 40, 1, 100}, {"large (20x100)", 20, 100, kChunkBytes}};
  double cpuAt100 = 0;
  for (const Scenario& s : scenarios) {
    for (const std::int32_t rate : {100, 1000, 10000, 100000}) {
      const AdStream stream = bench::FullStream(s.ads, s.sections, rate, s.chunk);
      const std::int64_t perPass = DatagramsPerPass(stream);
      const Result r = RunPaced(stream, seconds);
      const std::int64_t perSecond = DatagramsPerSecond(rate);
      const std::vector<std::int64_t> ruleTimes = bench::RuleTimes(r.times.size(), perPass, perSecond);
      // Lasting lag: the smallest lag near the end, less the smallest near
      // the start (a first datagram that left late moves the origin).
      const std::size_t tenth = r.times.size() / 10 + 1;
      std::int64_t startLag = INT64_MAX;
      std::int64_t endLag = INT64_MAX;
      for (std::size_t i = 0; i < tenth; ++i) {
        startLag = std::min(startLag, r.times[i] - ruleTimes[i]);
        const std::size_t j = r.times.size() - 1 - i;
        endLag = std::min(endLag, r.times[j] - ruleTimes[j]);
      }
      const std::int64_t lag = endLag - startLag;
      const double ruleSeconds = static_cast<double>(ruleTimes.back()) * 1e-9;
      const double realSeconds = ruleSeconds + static_cast<double>(lag) * 1e-9;
      const double intervals = static_cast<double>(r.datagrams - 1);
      const double cpu = 100.0 * r.cpuSeconds / r.seconds;
      if (rate == 100 && s.sections == 1) cpuAt100 = cpu;
      std::printf("%-16s %8d %10lld %10llu %12.1f %12.1f %10.5f %7.3f%%\n", s.name, rate,
                  static_cast<long long>(perPass), static_cast<unsigned long long>(r.datagrams),
                  intervals / realSeconds, intervals / ruleSeconds, ruleSeconds / realSeconds, cpu);
      std::fflush(stdout);
    }
  }
  const Result floor = RunFloor(DatagramsPerSecond(100), seconds);
  const double floorCpu = 100.0 * floor.cpuSeconds / floor.seconds;
  std::printf("cpu at 100 KB/s: sender %.3f%% of a core, floor (one timed sleep + one sendto per "
              "datagram) %.3f%%, sender/floor %.2f\n",
              cpuAt100, floorCpu, cpuAt100 / floorCpu);
  return 0;
}
