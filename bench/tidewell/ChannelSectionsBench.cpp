// Time to build the channel table sections of a full 300-channel table, as
// the broadcast loop does before every send.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tidewell/ChannelSections.h"
#include "tidewell/ChannelTable.h"

namespace {

constexpr tidewell::LocalTime kTime{2016, 11, 1, 3, 17, 20};

// 300 channels with names of `nameBytes` bytes and typical addresses.
std::vector<tidewell::ChannelEntry> FullTable(std::size_t nameBytes) {
  std::vector<tidewell::ChannelEntry> entries;
  for (int i = 0; i < static_cast<int>(tidewell::kMaxChannels); ++i) {
    tidewell::ChannelEntry e;
    e.number = 100 + i;
    e.name = std::string(nameBytes, static_cast<char>('A' + i % 26));
    e.address = "224.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    e.port = 5000 + i;
    e.group = i % 8;
    entries.push_back(e);
  }
  return entries;
}

void Report(benchmark::State& state, const tidewell::SectionBuild& build) {
  state.counters["sections"] = static_cast<double>(build.sectionCount);
  state.counters["channels_left_out"] = static_cast<double>(build.channelsLeftOut);
  state.counters["bytes_per_build"] = static_cast<double>(build.totalLength);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * build.totalLength));
}

// The pure builder; Arg is the name length (8: four GBK characters).
void BM_BuildChannelSections(benchmark::State& state) {
  const auto entries = FullTable(static_cast<std::size_t>(state.range(0)));
  tidewell::SectionBuffers buffers;
  tidewell::SectionBuild build;
  for (auto _ : state) {
    build = tidewell::BuildChannelSections(entries, 3, kTime, buffers);
    benchmark::DoNotOptimize(buffers.data());
  }
  Report(state, build);
}
BENCHMARK(BM_BuildChannelSections)->Arg(0)->Arg(8)->Arg(127);

// The same through the shared table: the lock and the version step included.
void BM_ChannelTableBuildSections(benchmark::State& state) {
  tidewell::ChannelTable table;
  const auto entries = FullTable(8);
  table.Change([&](tidewell::ChannelList& list) {
    for (const auto& e : entries) list.Append(e);
  });
  tidewell::SectionBuffers buffers;
  tidewell::SectionBuild build;
  for (auto _ : state) {
    build = table.BuildSections(kTime, buffers).first;
    benchmark::DoNotOptimize(buffers.data());
  }
  Report(state, build);
}
BENCHMARK(BM_ChannelTableBuildSections);

}  // namespace
