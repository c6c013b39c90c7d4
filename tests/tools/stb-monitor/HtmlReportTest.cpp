// The HTML report: checked for its parts, then drawn by a real browser.
#include "tools/stb-monitor/stbmon/HtmlReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/stb-monitor/DemoReport.h"
#include "tests/tools/stb-monitor/HtmlScreenshot.h"
#include "tests/support/TempDir.h"

namespace stbmon {
namespace {

TEST(HtmlReportTest, PageHasTheAdsTheChannelTableTimingAndThePlot) {
  StreamMonitor monitor;
  test::FeedDemo(monitor);
  auto decoder = TextDecoder::Open("GBK");
  // FeedDemo's default damage is one bad CRC, so "[crc]" is expected here.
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

std::string RenderDemo(test::DemoDamage damage, const CaptureFacts& facts = {}) {
  StreamMonitor monitor;
  test::FeedDemo(monitor, damage);
  auto decoder = TextDecoder::Open("GBK");
  return HtmlReport::Render(monitor, *decoder, ReportSource{"udp", "224.1.1.1:10001", "0.0.0.0", ""}, 40.0, facts);
}

// The banner says the verdict first; with faults they come before the ads,
// each with its time and sender, and the plot marks their seconds.
TEST(HtmlReportTest, VerdictFirstThenFaultsBeforeTheAds) {
  struct Case {
    test::DemoDamage damage;
    std::vector<std::string> parts;
    bool faultsFirst;
  };
  for (const Case& c : {
           // kNone has no faults list, so find gives npos, which is not less than the ad's
           // position and compares as false.
           Case{test::DemoDamage::kNone, {"class=\"verdict clean\" id=\"verdict\">Clean</div>", "<td>0x0003</td><td>ads</td>"}, false},
           Case{test::DemoDamage::kOneBadCrc,
                {"class=\"verdict faulty\" id=\"verdict\">1 fault: crc 1</div>",
                 "<li class=\"fault\">08:00:02.", "[crc] PID 0x0003", "from 192.168.1.20:40001",
                 "class=\"fault-mark\"", "<td class=\"fault\">1</td>"},
                true},
           Case{test::DemoDamage::kSecondSender,
                {"faults: 2 senders on PID 0x0003, ", "[second_sender]",
                 "192.168.1.20:40001, 192.168.1.99:50123"},
                true},
       }) {
    const std::string html = RenderDemo(c.damage);
    for (const std::string& part : c.parts) EXPECT_NE(html.find(part), std::string::npos) << part;
    // The verdict must come before the page heading.
    EXPECT_LT(html.find("id=\"verdict\""), html.find("<h1>"));
    EXPECT_EQ(html.find("id=\"faults\"") < html.find("id=\"ad-1\""), c.faultsFirst);
  }
}

TEST(HtmlReportTest, CaptureTimesHostVersionAndTheFullFaultList) {
  CaptureFacts facts;
  // The same second as kDemoStartNs, and eight seconds later, the length of the demo.
  facts.startUnix = 1'800'000'000;
  facts.endUnix = 1'800'000'008;
  facts.host = "probe-1";
  facts.faultsFile = "air.html.faults.json";
  const std::string html = RenderDemo(test::DemoDamage::kOneBadCrc, facts);
  for (const char* part : {"Captured from 2027-01-15 08:00:00 UTC to 2027-01-15 08:00:08 UTC", "host probe-1",
                           "stb-monitor 1.", "<a href=\"air.html.faults.json\">"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
}

TEST(HtmlReportTest, Base64AndEscaping) {
  const std::vector<std::uint8_t> bytes = {'M', 'a', 'n'};
  // Three bytes encode to four characters with no padding; two bytes give one '=' and one byte
  // two.
  EXPECT_EQ(HtmlReport::Base64(bytes), "TWFu");
  EXPECT_EQ(HtmlReport::Base64(std::span(bytes).first(2)), "TWE=");
  EXPECT_EQ(HtmlReport::Base64(std::span(bytes).first(1)), "TQ==");
  EXPECT_EQ(HtmlReport::Escape("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
}

TEST(HtmlReportTest, HeadlessChromiumDrawsThePage) {
  // Skipped, not failed, on machines without Chromium at kChromium.
  if (!std::filesystem::exists(test::kChromium)) GTEST_SKIP() << "no " << test::kChromium;
  testsupport::TempDir dir("stbmon-html");
  StreamMonitor monitor;
  test::FeedDemo(monitor);
  auto decoder = TextDecoder::Open("GBK");
  const auto page = dir.File("report.html");
  std::ofstream(page) << HtmlReport::Render(monitor, *decoder, ReportSource{"udp", "224.1.1.1:10001", "0.0.0.0", ""}, 40.0);
  const auto png = dir.File("report.png");
  // Screenshot returns an empty string on success, else Chromium's error output.
  ASSERT_EQ(test::Screenshot(page, png, dir.File("profile")), "");
  ASSERT_TRUE(std::filesystem::exists(png));
  EXPECT_GT(std::filesystem::file_size(png), 20000u);  // a drawn page, not a blank one
}

}  // namespace
}  // namespace stbmon
