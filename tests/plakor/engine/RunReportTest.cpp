/*
 * Checks the status bar's sending line from DescribeSending, table-driven: each row gives an
 * on-air RunReport a rate, a count of passes done and the last pass's length, and the expected
 * line fixes how the rate is grouped, which pass number is shown and how the pass time is worded.
 */
#include "plakor/engine/RunReport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <string>

namespace plakor {
namespace {

// The status bar's line: rates grouped as everywhere else, a short pass in
// milliseconds rather than "0.0 s".
TEST(RunReportTest, TheSendingLineGroupsTheRateAndGivesAPassItsPrecision) {
  struct Row {
    std::int32_t rate;
    std::uint64_t passesDone;
    std::int64_t passMs;
    const char* line;
  };
  // The pass shown is passesDone plus one, and with none done no pass time appears; the time reads
  // 0 ms as under 1 ms, 1460 ms as 1.5 s and 14100 ms as a whole 14 s.
  const Row rows[] = {
      {100, 0, 0, "Sending 100 KB/s to 224.1.1.1:10001 from any interface, ad_version 5, pass 1"},
      {100000, 3, 35, "Sending 100,000 KB/s to 224.1.1.1:10001 from any interface, ad_version 5, pass 4, 35 ms a pass"},
      {5000, 1, 0, "Sending 5,000 KB/s to 224.1.1.1:10001 from any interface, ad_version 5, pass 2, under 1 ms a pass"},
      {100, 2, 1460, "Sending 100 KB/s to 224.1.1.1:10001 from any interface, ad_version 5, pass 3, 1.5 s a pass"},
      {100, 2, 14100, "Sending 100 KB/s to 224.1.1.1:10001 from any interface, ad_version 5, pass 3, 14 s a pass"},
  };
  for (const Row& row : rows) {
    RunReport report;
    report.onAir = true;
    report.rate = row.rate;
    report.destination = inet_addr("224.1.1.1");
    report.port = 10001;
    report.version = 5;
    report.passesDone = row.passesDone;
    report.lastPass = std::chrono::milliseconds(row.passMs);
    EXPECT_EQ(DescribeSending(report), row.line);
  }
}

}  // namespace
}  // namespace plakor
