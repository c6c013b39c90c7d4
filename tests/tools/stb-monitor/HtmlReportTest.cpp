// The HTML report: checked for its parts, then drawn by a real browser.
#include "tools/stb-monitor/stbmon/HtmlReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/stb-monitor/DemoReport.h"
#include "tests/tools/stb-monitor/HtmlScreenshot.h"
#include "tests/support/TempDir.h"

namespace stbmon {
namespace {

TEST(HtmlReportTest, PageHasTheAdsTheChannelTableTimingAndThePlot) {
  StreamMonitor monitor;
  test::FeedDemo(monitor);
  auto decoder = TextDecoder::Open("GBK");
  const std::string html = HtmlReport::Render(monitor, *decoder, ReportSource{"udp", "224.1.1.1:10001", "0.0.0.0", ""}, 40.0);
  for (const char* part :
       {"id=\"ad-1\"", "id=\"ad-2\"", "src=\"data:image/bmp;base64,Qk", "PowerOn Adv (2)", "Channel Adv (0)",
        "Welcome", "\xE5\xB9\xBF\xE5\x91\x8A 2",  // the GBK text shown in UTF-8
        "<td>0, 2</td>", "<td>Both (2)</td>", "<td>101</td><td>News</td><td>224.1.1.5</td><td>5000</td><td>SD</td><td>1</td>",
        "a box switched on now has every ad after", "<svg", "class=\"received\"", "class=\"configured\"",
        "ad_version 1 -&gt; 2 at", "[crc]"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  // Self-contained: nothing is fetched.
  EXPECT_EQ(html.find("http://"), html.find("http://www.w3.org/2000/svg"));
  EXPECT_EQ(html.find("https://"), std::string::npos);
}

TEST(HtmlReportTest, Base64AndEscaping) {
  const std::vector<std::uint8_t> bytes = {'M', 'a', 'n'};
  EXPECT_EQ(HtmlReport::Base64(bytes), "TWFu");
  EXPECT_EQ(HtmlReport::Base64(std::span(bytes).first(2)), "TWE=");
  EXPECT_EQ(HtmlReport::Base64(std::span(bytes).first(1)), "TQ==");
  EXPECT_EQ(HtmlReport::Escape("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
}

TEST(HtmlReportTest, HeadlessChromiumDrawsThePage) {
  if (!std::filesystem::exists(test::kChromium)) GTEST_SKIP() << "no " << test::kChromium;
  testsupport::TempDir dir("stbmon-html");
  StreamMonitor monitor;
  test::FeedDemo(monitor);
  auto decoder = TextDecoder::Open("GBK");
  const auto page = dir.File("report.html");
  std::ofstream(page) << HtmlReport::Render(monitor, *decoder, ReportSource{"udp", "224.1.1.1:10001", "0.0.0.0", ""}, 40.0);
  const auto png = dir.File("report.png");
  ASSERT_EQ(test::Screenshot(page, png, dir.File("profile")), "");
  ASSERT_TRUE(std::filesystem::exists(png));
  EXPECT_GT(std::filesystem::file_size(png), 20000u);  // a drawn page, not a blank one
}

}  // namespace
}  // namespace stbmon
