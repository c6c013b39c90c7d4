// Renders the HTML report for the documentation into the folder given as
// the only argument: stb-monitor-report.png and two more to look at.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/tools/stb-monitor/DemoReport.h"
#include "tests/tools/stb-monitor/HtmlScreenshot.h"
#include "tools/stb-monitor/stbmon/HtmlReport.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const auto work = std::filesystem::temp_directory_path() / ("stbmon-report-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  // The page of a faulty capture for the documentation, and of a clean one
  // and of one with a second sender to look at.
  struct Page {
    const char* png;
    stbmon::test::DemoDamage damage;
  };
  std::string error;
  for (const Page& p : {Page{"stb-monitor-report.png", stbmon::test::DemoDamage::kOneBadCrc},
                        Page{"stb-monitor-report-clean.png", stbmon::test::DemoDamage::kNone},
                        Page{"stb-monitor-report-two-senders.png", stbmon::test::DemoDamage::kSecondSender}}) {
    stbmon::StreamMonitor monitor;
    stbmon::test::FeedDemo(monitor, p.damage);
    auto decoder = stbmon::TextDecoder::Open("GBK");
    const auto page = work / "report.html";
    stbmon::CaptureFacts facts;
    facts.startUnix = stbmon::test::kDemoStartNs / 1'000'000'000;
    facts.endUnix = *facts.startUnix + 8;
    facts.host = "probe-1";
    std::ofstream(page) << stbmon::HtmlReport::Render(
        monitor, *decoder, stbmon::ReportSource{"udp", "224.1.1.1:10001", "0.0.0.0", ""}, 40.0, facts);
    error = stbmon::test::Screenshot(page, out / p.png, work / "profile");
    if (!error.empty()) break;
    std::printf("%s\n", (out / p.png).c_str());
  }
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  if (!error.empty()) {
    std::fprintf(stderr, "stb-monitor report: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
