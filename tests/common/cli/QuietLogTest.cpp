// Headless tidewell's journal filter, on a clock the test moves.
#include "tidewell/app/QuietLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// Recorder keeps what QuietLog hands on, with lines and notices apart so each stream can be
// checked on its own.
struct Recorder final : platform::LineSink {
  void AddLine(std::string_view line) override { lines.emplace_back(line); }
  void AddNotice(std::string_view line) override { notices.emplace_back(line); }
  std::vector<std::string> lines;
  std::vector<std::string> notices;
};

// Builds one cycle line in the format ParseCycleLine reads; for example, Cycle(4, 1, 7, 45, 188)
// gives "play list:update,section(04):1,7,len:45,sent:188,\r\n", well inside the 128 bytes.
std::string Cycle(int version, int sections, int cycle, int length, int sent) {
  char line[128];
  std::snprintf(line, sizeof line, "play list:update,section(%02d):%d,%d,len:%d,sent:%d,\r\n",
                version, sections, cycle, length, sent);
  return line;
}

TEST(QuietLogTest, ReadsTheCycleLineAndNothingElse) {
  const auto cycle = ParseCycleLine("play list:update,section(05):2,7,len:345,sent:-1,\r\n");
  ASSERT_TRUE(cycle);
  EXPECT_EQ(cycle->version, 5);
  EXPECT_EQ(cycle->sections, 2);
  EXPECT_EQ(cycle->cycle, 7);
  EXPECT_EQ(cycle->length, 345);
  EXPECT_EQ(cycle->sent, -1);
  // The trailing \r\n may be left off, but a line that lacks sent, or has text after its last
  // comma, is refused.
  EXPECT_TRUE(ParseCycleLine("play list:update,section(05):2,7,len:345,sent:188,"));
  for (const char* other : {"", "play list:update,section(05):2,7,len:345,", "read x: 1 channel(s)",
                            "play list:update,section(05):2,7,len:345,sent:0,tail"}) {
    EXPECT_FALSE(ParseCycleLine(other)) << other;
  }
}

// Ten minutes of cycles at 10 ms: one line per change, one summary a minute.
TEST(QuietLogTest, SaysWhatChangesAndASummaryOnceAMinute) {
  Recorder to;
  auto now = std::chrono::steady_clock::time_point{};
  // The clock reads `now` by reference, so each 10 ms step of the loop is QuietLog's time too.
  QuietLog log(to, [&] { return now; });
  constexpr int kCycles = 60'000;
  for (int i = 0; i < kCycles; ++i) {
    const int version = i < kCycles / 2 ? 4 : 5;  // a reload half way
    // Cycles 100 to 102 fail, which gives the first minute's summary its 3 failed sends.
    const int sent = (i >= 100 && i < 103) ? -1 : 188;
    log.AddLine(Cycle(version, 1, i % 256, 45, sent));
    now += 10ms;
  }
  // A notice goes on to notices untouched, and a line that is not a cycle goes on to lines as it
  // is.
  log.AddNotice("channels not sent:3 (six sections are full)");
  log.AddLine("read /x/config.txt: 1 channel(s), a section every 10 ms");

  // Two change lines, nine minute summaries (60 s to 540 s) and the passed-through read line.
  ASSERT_EQ(to.lines.size(), 2u + 9u + 1u) << testing::PrintToString(to.lines);
  EXPECT_EQ(to.lines[0], "on the air: table version 4, 1 section(s), 45 bytes");
  EXPECT_EQ(to.lines[1], "in the last 60 s: 6001 cycles, table version 4, 1 section(s), 3 failed sends");
  EXPECT_EQ(to.lines[2], "in the last 60 s: 6000 cycles, table version 4, 1 section(s)");
  // Index 5 follows the summaries of 60, 120, 180 and 240 s, so the change at 300 s comes before
  // that minute's summary.
  EXPECT_EQ(to.lines[5], "on the air: table version 5, 1 section(s), 45 bytes");  // at 300 s
  EXPECT_EQ(to.lines.back(), "read /x/config.txt: 1 channel(s), a section every 10 ms");
  EXPECT_EQ(to.notices, std::vector<std::string>{"channels not sent:3 (six sections are full)"});
}

}  // namespace
}  // namespace tidewell
