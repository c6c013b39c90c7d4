// The send loop's ceiling (a rate it cannot reach) against a bare loop of
// one sendto per 564-byte datagram, in the same run on the same socket kind,
// both counted by the kernel (UDP OutDatagrams) with no receiver on the
// machine, so the sender is measured and not a receiver.

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "bench/engine/EngineBenchSupport.h"
#include "plakor/engine/Pacer.h"
#include "common/platform/StoppableWait.h"
#include "plakor/engine/SendLoop.h"

namespace {

struct Figures {
  std::uint64_t datagrams = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  double PerSecond() const { return static_cast<double>(datagrams) / seconds; }
  double CpuMicrosPerDatagram() const { return 1e6 * cpuSeconds / static_cast<double>(datagrams); }
};

constexpr std::int32_t kUnreachableRate = 2'000'000'000;  // KB/s

Figures SendLoopCeiling(const plakor::AdStream& stream, double seconds) {
  using namespace plakor;
  sink::UdpDatagramSink socket(bench::BenchUdpOptions());
  bench::CountingSink counting(socket);
  platform::SteadyStoppableWait clock;
  std::atomic<bool> stop{false};
  ts::ContinuityCounter counter;
  Figures f;
  const std::uint64_t out0 = bench::KernelUdpOutDatagrams();
  const double cpu0 = bench::ThreadCpuSeconds();
  const double t0 = bench::MonotonicSeconds();
  Pacer pacer(&clock, stream.settings.rate, stop);
  while (bench::MonotonicSeconds() - t0 < seconds) {
    SendStreamPass(stream, counting, counter, pacer, stop, platform::NoLines());
  }
  f.seconds = bench::MonotonicSeconds() - t0;
  f.cpuSeconds = bench::ThreadCpuSeconds() - cpu0;
  f.datagrams = bench::KernelUdpOutDatagrams() - out0;
  if (f.datagrams == 0) f.datagrams = counting.count;  // no /proc/net/snmp
  return f;
}

Figures BareLoop(double seconds) {
  plakor::bench::BareMulticastSender sender;
  Figures f;
  const std::uint64_t out0 = plakor::bench::KernelUdpOutDatagrams();
  const double cpu0 = plakor::bench::ThreadCpuSeconds();
  const double t0 = plakor::bench::MonotonicSeconds();
  constexpr int kBatch = 1000;  // look at the clock now and then only
  while (plakor::bench::MonotonicSeconds() - t0 < seconds) {
    for (int i = 0; i < kBatch; ++i) {
      sender.Send();
    }
    f.datagrams += kBatch;
  }
  f.seconds = plakor::bench::MonotonicSeconds() - t0;
  f.cpuSeconds = plakor::bench::ThreadCpuSeconds() - cpu0;
  const std::uint64_t counted = plakor::bench::KernelUdpOutDatagrams() - out0;
  if (counted != 0) f.datagrams = counted;
  return f;
}

}  // namespace

int main() {
  // Short slices taken in turn, so a busy machine weighs on both alike.
  const double seconds = plakor::bench::BenchSeconds(10);
  constexpr double kSlice = 0.5;
  const int slices = std::max(1, static_cast<int>(seconds / kSlice));
  std::printf("ceiling, %.1f s each in %d alternating slices, 224.1.1.1:10001 on lo\n", seconds,
              slices);
  const plakor::AdStream stream = plakor::bench::FullStream(20, 100, kUnreachableRate);
  Figures loop;
  Figures bare;
  const auto add = [](Figures& to, const Figures& f) {
    to.datagrams += f.datagrams;
    to.seconds += f.seconds;
    to.cpuSeconds += f.cpuSeconds;
  };
  for (int i = 0; i < slices; ++i) {
    add(loop, SendLoopCeiling(stream, kSlice));
    add(bare, BareLoop(kSlice));
  }
  std::printf("%-28s %14s %18s\n", "", "datagrams/s", "cpu us/datagram");
  std::printf("%-28s %14.0f %18.3f\n", "send loop (unreachable rate)", loop.PerSecond(),
              loop.CpuMicrosPerDatagram());
  std::printf("%-28s %14.0f %18.3f\n", "bare sendto loop", bare.PerSecond(),
              bare.CpuMicrosPerDatagram());
  std::printf("send loop / bare loop: %.3f datagrams/s (goal 2 or more), %.3f by cpu per datagram\n",
              loop.PerSecond() / bare.PerSecond(),
              bare.CpuMicrosPerDatagram() / loop.CpuMicrosPerDatagram());
  return 0;
}
