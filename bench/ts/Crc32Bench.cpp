// CRC-32/MPEG-2 throughput in MB/s: the form the program takes, and each
// form by itself for comparison.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/ts/Crc32Mpeg2.h"

namespace {

// Each form is passed as a function-pointer template argument, so one loop times all three; the
// argument is the buffer length in bytes.
template <std::uint32_t (*Form)(std::span<const std::uint8_t>)>
void BM_Crc(benchmark::State& state) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
  // Fills the buffer with a fixed pattern of i*31 cut to eight bits; for example, byte 9 holds 279
  // mod 256, which is 23.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Form(data));
  }
  // Bytes processed is the iteration count times the length, which is what gives the MB/s figure.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ComputeCrc32Mpeg2(benchmark::State& state) { BM_Crc<ts::ComputeCrc32Mpeg2>(state); }
void BM_Bytewise(benchmark::State& state) { BM_Crc<ts::crc_forms::Bytewise>(state); }
void BM_SlicedBy16(benchmark::State& state) { BM_Crc<ts::crc_forms::SlicedBy16>(state); }

// Only the program's own form also runs on a 1 MiB buffer, since 1 << 20 is 1048576 bytes.
BENCHMARK(BM_ComputeCrc32Mpeg2)->Arg(3093)->Arg(1 << 20);
BENCHMARK(BM_Bytewise)->Arg(3093);
BENCHMARK(BM_SlicedBy16)->Arg(3093);

}  // namespace
