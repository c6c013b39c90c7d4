// Achieved datagrams per second of the paced send loop against the
// configured (rate x 1024) / 564, with the sender's CPU time.
#include <atomic>
#include <cstdio>
#include <thread>

#include "EngineBenchSupport.h"
#include "engine/Pacer.h"
#include "engine/PacingClock.h"
#include "engine/SendLoop.h"

namespace {

struct Result {
  std::uint64_t datagrams = 0;
  double seconds = 0;
  double cpuSeconds = 0;
};

Result RunAtRate(std::int32_t rate, double seconds) {
  using namespace plakor;
  const AdStream stream = bench::FullStream(20, 100, rate);  // 36000 datagrams a pass
  sink::UdpDatagramSink socket(bench::BenchUdpOptions());
  bench::CountingSink counting(socket);
  SteadyPacingClock clock;
  std::atomic<bool> stop{false};
  ts::ContinuityCounter counter;
  Result result;
  std::thread sender([&] {
    const double cpu0 = bench::ThreadCpuSeconds();
    const double t0 = bench::MonotonicSeconds();
    while (!stop.load()) {
      Pacer pacer(&clock, stream.settings.rate, stop);
      SendStreamPass(stream, counting, counter, pacer, stop, nullptr);
    }
    result.seconds = bench::MonotonicSeconds() - t0;
    result.cpuSeconds = bench::ThreadCpuSeconds() - cpu0;
    result.datagrams = counting.count;
  });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop.store(true);
  clock.Interrupt();
  sender.join();
  return result;
}

}  // namespace

int main() {
  const double seconds = plakor::bench::BenchSeconds(10);
  std::printf("paced send loop, %.1f s per rate, 564-byte datagrams to 224.1.1.1:10001 on lo\n",
              seconds);
  std::printf("%10s %12s %12s %9s %10s %9s\n", "KB/s", "target dg/s", "achieved", "ratio", "cpu s",
              "cpu %");
  for (const std::int32_t rate : {100, 1000, 10000, 100000}) {
    const Result r = RunAtRate(rate, seconds);
    const double target = static_cast<double>(plakor::DatagramsPerSecond(rate));
    const double achieved = static_cast<double>(r.datagrams) / r.seconds;
    std::printf("%10d %12.0f %12.1f %8.4f %10.3f %8.2f%%\n", rate, target, achieved,
                achieved / target, r.cpuSeconds, 100.0 * r.cpuSeconds / r.seconds);
    std::fflush(stdout);
  }
  return 0;
}
