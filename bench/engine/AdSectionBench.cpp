// Sections per second for a full 3072-byte chunk.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "plakor/engine/AdSection.h"

namespace {

// The chunk, the attributes and the output buffer are made once, outside the timed loop, so each
// iteration times only the BuildAdSection call.
void BM_BuildAdSectionFullChunk(benchmark::State& state) {
  const std::vector<std::uint8_t> chunk(plakor::kChunkBytes, 0x5A);
  plakor::AdAttributes ad;
  ad.channelPositions = {1, 2, 3, 4, 5};
  ad.text1 = "welcome";
  std::array<std::uint8_t, plakor::kSectionBufferBytes> out{};
  // The section index comes from Arg(0) or Arg(1); the call builds it for ad 0 of 10 at version 1,
  // with 9 as the last section index, so neither run builds the last section.
  const int section = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        plakor::BuildAdSection(ad, {.adCount = 10, .adVersion = 1}, 0, section, 9, chunk, out));
    // ClobberMemory keeps the compiler from dropping the writes into out as unused.
    benchmark::ClobberMemory();
  }
  // kIsRate divides the iteration count by the elapsed time, which gives sections per second.
  state.counters["sections/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plakor::kChunkBytes));
}
BENCHMARK(BM_BuildAdSectionFullChunk)->Arg(0)->Arg(1)->ArgName("section");

}  // namespace
