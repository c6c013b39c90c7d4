// CRC-32/MPEG-2 throughput in MB/s.
#include <benchmark/benchmark.h>

#include <vector>

#include "ts/Crc32Mpeg2.h"

namespace {

void BM_ComputeCrc32Mpeg2(benchmark::State& state) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ts::ComputeCrc32Mpeg2(data));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ComputeCrc32Mpeg2)->Arg(3093)->Arg(1 << 20);

}  // namespace
