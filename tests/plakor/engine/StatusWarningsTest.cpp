/*
 * Checks which status lines count as warnings and how StatusWarnings keeps them. A repeated text
 * merges into its first entry and raises a count that Shown appends. Once kMaxEntries distinct
 * texts are held, a new one pushes out the oldest. Add returns the index the text landed at and
 * whether the oldest was dropped.
 */
#include "plakor/engine/StatusWarnings.h"

#include <gtest/gtest.h>

namespace plakor {
namespace {

TEST(StatusWarnings, FaultsAreWarningsAndRoutineLinesAreNot) {
  // Routine lines pass only in their exact shape: a Sending line without the closing " ..." is
  // taken as a warning, and an empty line is none.
  const std::pair<const char*, bool> cases[] = {
      {"Start running advertise ...", false},
      {"Stop running advertise ...", false},
      {"Sending :welcome.jpg ...", false},
      {"Sending to 224.1.1.1:10001 works again", false},
      {"Sending to 224.1.1.1:10001 fails: Network is unreachable; sending goes on", true},
      {"Cannot bind the sending socket to 10.2.2.2: Cannot assign requested address; the stream may leave by another interface", true},
      {"File :'big.jpg'bigger than normal, please replace one!", true},
      {"fopen file error: 'missing.jpg'", true},
      {"Nothing is sent: /data/adv_config.ini is missing or cannot be read", true},
      {"The ads changed while ad_version stayed 3: they go out as ad_version 4 (adv_config.ini is left as it is)", true},
      {"bitrate=0 in adv_config.ini lies outside 1 to 100,000 KB/s; choose a speed under Setting, Ethernet", true},
      {"Sending :half a line", true},  // not the engine's routine line
      {"", false},
  };
  for (const auto& [line, warning] : cases) EXPECT_EQ(IsWarningLine(line), warning) << line;
}

TEST(StatusWarnings, RepeatsAreCollapsedWithACount) {
  StatusWarnings warnings;
  EXPECT_EQ(warnings.Add("fopen file error: 'a.jpg'").index, 0u);
  EXPECT_EQ(warnings.Add("Cannot bind").index, 1u);
  // A repeat goes back to index 0 and adds no entry, so two texts stay held after four adds.
  EXPECT_EQ(warnings.Add("fopen file error: 'a.jpg'").index, 0u);
  EXPECT_EQ(warnings.Add("fopen file error: 'a.jpg'").index, 0u);
  ASSERT_EQ(warnings.Entries().size(), 2u);
  // The count is shown only when a text came more than once; a single one is shown bare.
  EXPECT_EQ(StatusWarnings::Shown(warnings.Entries()[0]), "fopen file error: 'a.jpg' (3 times)");
  EXPECT_EQ(StatusWarnings::Shown(warnings.Entries()[1]), "Cannot bind");
}

TEST(StatusWarnings, KeepsTheNewestWhenFull) {
  StatusWarnings warnings;
  for (std::size_t i = 0; i < StatusWarnings::kMaxEntries; ++i)
    EXPECT_FALSE(warnings.Add("warning " + std::to_string(i)).droppedOldest);
  // Adding a text already held merges with it even when the list is full, so nothing is dropped;
  // this relies on kMaxEntries being above 7 so that "warning 7" is already held.
  EXPECT_FALSE(warnings.Add("warning 7").droppedOldest);
  const auto added = warnings.Add("warning " + std::to_string(StatusWarnings::kMaxEntries));
  EXPECT_TRUE(added.droppedOldest);
  EXPECT_EQ(added.index, StatusWarnings::kMaxEntries - 1);
  ASSERT_EQ(warnings.Entries().size(), StatusWarnings::kMaxEntries);
  // "warning 0" was the oldest and is the one pushed out.
  EXPECT_EQ(warnings.Entries().front().text, "warning 1");
  EXPECT_EQ(warnings.Entries().back().text, "warning " + std::to_string(StatusWarnings::kMaxEntries));
}

}  // namespace
}  // namespace plakor
