// Renders the HTML report for the documentation: stb-monitor-report.png in
// the folder given as the only argument.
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
  stbmon::StreamMonitor monitor;
  stbmon::test::FeedDemo(monitor);
  auto decoder = stbmon::TextDecoder::Open("GBK");
  const auto page = work / "report.html";
  std::ofstream(page) << stbmon::HtmlReport::Render(
      monitor, *decoder, stbmon::ReportSource{"udp", "224.1.1.1:10001", "0.0.0.0", ""}, 40.0);
  const std::string error =
      stbmon::test::Screenshot(page, out / "stb-monitor-report.png", work / "profile");
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  if (!error.empty()) {
    std::fprintf(stderr, "stb-monitor report: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", (out / "stb-monitor-report.png").c_str());
  return 0;
}
