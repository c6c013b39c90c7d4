/*
 * Checks ChannelTable, which holds the channel list behind Change, ReplaceWith and Snapshot and
 * builds sections from it. Each change raises an update request. A build that takes the request
 * steps the version modulo 32 before writing, starting from the last-sent record when one is set.
 * One test runs changes on a second thread against builds to check that each build sees a whole
 * list.
 */
#include <gtest/gtest.h>

#include <optional>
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
  // The request reads true once after a change, then false until the next change.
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
    // With orderByNumber off, Append keeps insertion order, so number 1 stays last.
    list.Append(MakeEntry(1, "last"));
  });
  EXPECT_EQ(table.Snapshot().Entries().back().name, "last");
}

TEST(ChannelTableTest, ReplaceWithTakesTheEntriesAndTheSettingsRead) {
  ChannelTable table;
  table.Change([](ChannelList& list) {
    list.sendPeriodMs = 70;
    list.version = 12;
    list.Append(MakeEntry(1, "old"));
  });
  ChannelListRead read;
  read.version = 35;
  read.entries = {MakeEntry(3, "c"), MakeEntry(2, "b")};
  // Returns the count of entries taken. Version and entries come from the read, while sendPeriodMs
  // 70 stays from the table, and the entries are sorted by number.
  EXPECT_EQ(table.ReplaceWith(read), 2u);
  const ChannelList list = table.Snapshot();
  EXPECT_EQ(list.sendPeriodMs, 70u);
  EXPECT_EQ(list.version, 35);
  EXPECT_EQ(list.Entries().front().name, "b");

  // The request advances 35 to 0 before the build, which carries it.
  SectionBuffers buffers;
  const auto [build, version] = table.BuildSections(test::kExampleTime, buffers);
  // Byte 5 holds the version in bits 1–5 over the fixed bits 0x41.
  EXPECT_EQ(buffers[0][5], 0x41 | (0 << 1));
  EXPECT_EQ(version, 0);
  EXPECT_EQ(build.sectionCount, 1u);
}

// What went out before a restart decides the first version: never back to
// one the boxes may hold with other content.
TEST(ChannelTableTest, TheVersionGoesOnFromWhatWasSentLast) {
  const std::vector<ChannelEntry> six = {MakeEntry(1, "a"), MakeEntry(2, "b")};
  std::vector<ChannelEntry> seven = six;
  seven.push_back(MakeEntry(3, "c"));
  const std::uint64_t sixPrint = ContentPrint(six);
  struct Case {
    const char* what;
    std::optional<files::SentContent> record;
    std::uint8_t fileVersion;
    const std::vector<ChannelEntry>* entries;
    int sent;  // the version of the first build
  };
  // With no record, the build sends the file's version + 1. With a record, the same content keeps
  // the record's version, and changed content takes the record's version + 1 whatever the file
  // holds. 31 + 1 wraps to 0.
  const Case cases[] = {
      {"no record: the file's, one step on", std::nullopt, 3, &seven, 4},
      {"same content keeps its version", files::SentContent{4, sixPrint}, 3, &six, 4},
      {"changed content under the file's old version", files::SentContent{4, sixPrint}, 3, &seven,
       5},
      {"the file behind the air", files::SentContent{9, sixPrint}, 3, &seven, 10},
      {"the file ahead of the air", files::SentContent{9, sixPrint}, 20, &seven, 10},
      {"31 wraps to 0", files::SentContent{31, sixPrint}, 3, &seven, 0},
  };
  for (const Case& c : cases) {
    ChannelTable table;
    ChannelListRead read;
    read.version = c.fileVersion;
    read.entries = *c.entries;
    table.ReplaceWith(read);  // raises the request, as a start does
    table.SetLastSent(c.record);
    SectionBuffers buffers;
    EXPECT_EQ(table.BuildSections(test::kExampleTime, buffers).second, c.sent) << c.what;
    ASSERT_TRUE(table.LastSent()) << c.what;
    EXPECT_EQ(table.LastSent()->version, c.sent) << c.what;
    EXPECT_EQ(table.LastSent()->print, ContentPrint(*c.entries)) << c.what;
    // Within the run, every request steps once, also for the same content.
    table.RaiseUpdateRequest();
    EXPECT_EQ(table.BuildSections(test::kExampleTime, buffers).second, (c.sent + 1) % 32) << c.what;
    // A build with no new request keeps the version it last sent.
    EXPECT_EQ(table.BuildSections(test::kExampleTime, buffers).second, (c.sent + 1) % 32) << c.what;
  }
}

// A build sees each change wholly or not at all: the window thread swaps
// between two whole tables while builds run.
TEST(ChannelTableTest, BuildsNeverSeeHalfAChange) {
  ChannelTable table;
  auto fill = [](ChannelList& list, int number, int count) {
    // Clearing first means each Change leaves a whole list of one number, never a mix of both.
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
    // A record with a one-byte name is 18 bytes, so only 204 or 744 match a whole list. Any other
    // length would mean a build saw part of a change.
    const std::size_t expected = firstNumber == 1 ? 24 + 10 * 18 : 24 + 40 * 18;
    ASSERT_EQ(build.totalLength, expected);
  }
  window.join();
  // Only the two whole-list lengths may appear across all the builds.
  EXPECT_LE(lengths.size(), 2u);
}

}  // namespace
}  // namespace tidewell
