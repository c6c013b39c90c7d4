#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "tests/tidewell/TestSupport.h"
#include "tidewell/ChannelTable.h"
#include "common/ts/Section.h"

namespace tidewell {
namespace {

using test::MakeEntry;

TEST(ChannelTableTest, EveryChangeOrdersAndRaisesTheUpdateRequest) {
  ChannelTable table;
  EXPECT_FALSE(table.TakeUpdateRequest());
  table.Change([](ChannelList& list) {
    for (int n : {9, 7}) list.Append(MakeEntry(n, "x"));
  });
  EXPECT_TRUE(table.TakeUpdateRequest());
  EXPECT_FALSE(table.TakeUpdateRequest());
  const bool added =
      table.Change([](ChannelList& list) { return list.Append(MakeEntry(5, "five")); });
  EXPECT_TRUE(added);
  EXPECT_EQ(table.Snapshot().Entries().front().name, "five");  // ordered by number: first row

  table.Change([](ChannelList& list) {
    list.orderByNumber = false;
    list.Append(MakeEntry(1, "last"));
  });
  EXPECT_EQ(table.Snapshot().Entries().back().name, "last");
}

TEST(ChannelTableTest, ReloadReplacesEntriesAndTheSettingsRead) {
  ChannelTable table;
  table.Change([](ChannelList& list) {
    list.sendPeriodMs = 70;
    list.version = 12;
    list.Append(MakeEntry(1, "old"));
  });
  ChannelListRead read;
  read.version = 35;
  read.entries = {MakeEntry(3, "c"), MakeEntry(2, "b")};
  EXPECT_EQ(table.Reload(read), 2u);
  const ChannelList list = table.Snapshot();
  EXPECT_EQ(list.sendPeriodMs, 70u);
  EXPECT_EQ(list.version, 35);
  EXPECT_EQ(list.Entries().front().name, "b");

  // The request advances 35 to 0 before the build, which carries it.
  SectionBuffers buffers;
  const auto [build, version] = table.BuildSections(test::kExampleTime, buffers);
  EXPECT_EQ(buffers[0][5], 0x41 | (0 << 1));
  EXPECT_EQ(version, 0);
  EXPECT_EQ(build.sectionCount, 1u);
}

// A build sees each change wholly or not at all: the window thread swaps
// between two whole tables while builds run.
TEST(ChannelTableTest, BuildsNeverSeeHalfAChange) {
  ChannelTable table;
  auto fill = [](ChannelList& list, int number, int count) {
    list.Clear();
    for (int i = 0; i < count; ++i) list.Append(MakeEntry(number, "n"));
  };
  table.Change([&](ChannelList& list) { fill(list, 1, 10); });

  constexpr int kChanges = 2000;
  std::thread window([&] {
    for (int i = 0; i < kChanges; ++i) {
      table.Change([&](ChannelList& list) { i % 2 ? fill(list, 1, 10) : fill(list, 2, 40); });
    }
  });
  SectionBuffers buffers;
  std::set<std::size_t> lengths;
  for (int i = 0; i < kChanges; ++i) {
    const SectionBuild build = table.BuildSections(test::kExampleTime, buffers).first;
    lengths.insert(build.totalLength);
    const std::uint16_t firstNumber = ts::ReadBigEndian16(&buffers[0][20]);
    const std::size_t expected = firstNumber == 1 ? 24 + 10 * 18 : 24 + 40 * 18;
    ASSERT_EQ(build.totalLength, expected);
  }
  window.join();
  EXPECT_LE(lengths.size(), 2u);
}

}  // namespace
}  // namespace tidewell
