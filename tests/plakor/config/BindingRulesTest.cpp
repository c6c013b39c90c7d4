// The bound entry's rules: what may be written, and how the binding
// follows a file someone else changed.
#include "plakor/config/BindingRules.h"

#include <gtest/gtest.h>

namespace plakor {
namespace {

using Lines = std::vector<std::string>;

// Every entry shares the same path and adv_type, so entries differ only by header number, name and
// text1; that is what lets the rows build look-alikes.
Lines Entry(int n, const std::string& name, const std::string& text1) {
  return {"[pic-" + std::to_string(n) + "]", "path=/p/same.jpg", "name=" + name, "adv_type=0",
          "text1=" + text1};
}

Lines File(const std::vector<Lines>& entries) {
  // total_pic counts the entries given, so File({}) is a file with only [system] and total_pic=0.
  Lines lines = {"[system]", "total_pic=" + std::to_string(entries.size())};
  for (const auto& entry : entries) lines.insert(lines.end(), entry.begin(), entry.end());
  return lines;
}

TEST(BindingRules, WhatMayBeWritten) {
  struct Row {
    int bound;
    CatalogueState state;
    WriteBlock block;
  };
  // A bound number above 0 may be written whether the file is readable or missing. 0 and -1 block
  // as nothing bound. An unreadable file blocks whatever the number, and that block wins over
  // nothing bound.
  const Row rows[] = {
      {3, CatalogueState::kReadable, WriteBlock::kNone},
      {3, CatalogueState::kMissing, WriteBlock::kNone},  // the first write creates the file
      {0, CatalogueState::kReadable, WriteBlock::kNothingBound},
      {-1, CatalogueState::kReadable, WriteBlock::kNothingBound},  // a new entry being added
      {3, CatalogueState::kUnreadable, WriteBlock::kCatalogueUnreadable},
      {0, CatalogueState::kUnreadable, WriteBlock::kCatalogueUnreadable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.bound) + " " + std::to_string(static_cast<int>(row.state)));
    EXPECT_EQ(EntryWriteBlock(row.bound, row.state), row.block);
  }
}

// Bound to ad A, shown as [pic-1]; the file then changes by hand.
TEST(BindingRules, TheBindingFollowsItsAdThroughAHandEdit) {
  const Lines before = File({Entry(1, "same", "A"), Entry(2, "same", "B")});
  // This snapshot of ad 1 in before is followed into each row's file.
  const EntryIdentity snapshot = ViewOfLines(before).Find(1)->Identity();
  using Kind = EntryFollow::Kind;
  struct Row {
    const char* what;
    Lines after;
    Kind kind;
    int number;  // where it is now; 0 when removed
    bool moved;
    std::vector<std::string> changedKeys;
  };
  // When path and name match both entries, text1 decides, so swapping the texts moves the binding
  // to 2 with no changed keys. A change to this entry alone keeps its number and lists the changed
  // keys. A change to the other entry alone gives kSame.
  const Row rows[] = {
      {"nothing changed", before, Kind::kSame, 1, false, {}},
      {"another ad changed", File({Entry(1, "same", "A"), Entry(2, "same", "B!")}), Kind::kSame, 1, false, {}},
      {"two ads with one picture and name swapped", File({Entry(1, "same", "B"), Entry(2, "same", "A")}),
       Kind::kChanged, 2, true, {}},
      {"an ad inserted before it", File({Entry(1, "new", ""), Entry(2, "same", "A"), Entry(3, "same", "B")}),
       Kind::kChanged, 2, true, {}},
      {"its text changed", File({Entry(1, "same", "A2"), Entry(2, "same", "B")}), Kind::kChanged, 1, false,
       {"text1"}},
      {"renamed where it stands", File({Entry(1, "renamed", "A"), Entry(2, "other", "B")}), Kind::kChanged, 1,
       false, {"name"}},
      {"moved and changed", File({Entry(1, "other", "B"), Entry(2, "same", "A2")}), Kind::kChanged, 2, true,
       {"text1"}},
      // Its look-alike keeps the picture and the name it had: still this one.
      {"renamed where it stands beside its look-alike", File({Entry(1, "renamed", "A"), Entry(2, "same", "B")}),
       Kind::kChanged, 1, false, {"name"}},
      {"another picture path typed by hand",
       File({{"[pic-1]", "path=/p/other.jpg", "name=same", "adv_type=0", "text1=A"}, Entry(2, "same", "B")}),
       Kind::kChanged, 1, false, {"path"}},
      {"removed", File({}), Kind::kRemoved, 0, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const EntryFollow follow = FollowEntry(snapshot, ViewOfLines(row.after));
    EXPECT_EQ(follow.kind, row.kind);
    EXPECT_EQ(follow.moved, row.moved);
    EXPECT_EQ(follow.changedKeys, row.changedKeys);
    // The new snapshot holds the section's keys as they now stand, so a later follow starts from
    // the edited entry.
    if (row.kind == Kind::kChanged) {
      EXPECT_EQ(follow.now.number, row.number);
      ASSERT_TRUE(follow.now.keys.has_value());
      EXPECT_EQ(*follow.now.keys, ViewOfLines(row.after).Find(row.number)->keys) << "the new snapshot";
    }
  }
}

// A snapshot that never held the section's lines is taken afresh.
TEST(BindingRules, ASnapshotWithoutLinesIsTakenAfresh) {
  const Lines file = File({Entry(1, "same", "A")});
  EntryIdentity snapshot = ViewOfLines(file).Find(1)->Identity();
  // Dropping the keys gives kChanged even though the file is the same, with the number kept and
  // keys filled in again.
  snapshot.keys.reset();
  const EntryFollow follow = FollowEntry(snapshot, ViewOfLines(file));
  EXPECT_EQ(follow.kind, EntryFollow::Kind::kChanged);
  EXPECT_FALSE(follow.moved);
  EXPECT_TRUE(follow.now.keys.has_value());
}

}  // namespace
}  // namespace plakor
