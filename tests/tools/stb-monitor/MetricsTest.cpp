// The probe's figures as Prometheus scrapes them, and its --watch lines.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "tests/tools/stb-monitor/TestStreams.h"
#include "common/files/UniqueFd.h"
#include "common/sink/UdpDatagramSink.h"
#include "tools/stb-monitor/stbmon/MetricsExporter.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

namespace stbmon {
namespace {

using test::Bytes;

// GET /metrics from 127.0.0.1:port; empty when nothing answers.
std::string Scrape(int port) {
  files::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  timeval timeout{2, 0};
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = ::inet_addr("127.0.0.1");
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return {};
  const std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (::send(fd.Get(), request.data(), request.size(), MSG_NOSIGNAL) < 0) return {};
  std::string response;
  char buffer[4096];
  for (int i = 0; i < 1000; ++i) {
    const ssize_t n = ::recv(fd.Get(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    response.append(buffer, static_cast<std::size_t>(n));
  }
  const auto body = response.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : response.substr(body + 4);
}

// Sample lines of the text format: "name{labels}" -> value; # lines skipped.
std::map<std::string, double> Parse(const std::string& text) {
  std::map<std::string, double> samples;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.rfind(' ');
    if (space == std::string::npos) continue;
    samples[line.substr(0, space)] = std::strtod(line.c_str() + space + 1, nullptr);
  }
  return samples;
}

TEST(MetricsTest, ScrapedFiguresMatchTheMonitor) {
  StreamMonitor monitor;
  monitor.Joined(0);
  ts::ContinuityCounter counter;
  std::int64_t now = 0;
  for (int pass = 0; pass < 3; ++pass) {
    for (const Bytes& d : test::Datagrams(test::Packets(
             {test::AdSection(1, 6, 0, 0, test::PlainAttributes(), Bytes{1}),
              test::AdSection(2, 6, 0, 0, test::PlainAttributes(), Bytes{2})},
             3, counter, 3))) {
      monitor.FeedDatagram(d, now / 1'000'000, now);
      now += 100'000'000;
    }
  }
  monitor.FeedDatagram(Bytes(100, 0), now / 1'000'000, now);  // one datagram_size fault

  MetricsExporter exporter;
  ASSERT_EQ(exporter.Listen("127.0.0.1:0"), "");
  exporter.Update(monitor);
  const auto samples = Parse(Scrape(exporter.Port()));
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(samples.at("stbmon_packets_total"), 18);
  EXPECT_EQ(samples.at("stbmon_datagrams_total"), 19);
  EXPECT_EQ(samples.at("stbmon_sections_total{crc=\"good\"}"), 18);
  EXPECT_EQ(samples.at("stbmon_faults_total{kind=\"datagram_size\"}"), 1);
  EXPECT_EQ(samples.at("stbmon_table_version{table=\"ads\"}"), 6);
  EXPECT_DOUBLE_EQ(samples.at("stbmon_ad_pass_seconds"), 0.6);
  EXPECT_DOUBLE_EQ(samples.at("stbmon_acquisition_seconds{from=\"join\",table=\"ads\"}"), 0.3);
  EXPECT_DOUBLE_EQ(samples.at("stbmon_seconds_since_last_good_section{table=\"ads\"}"), 0.1);
  EXPECT_TRUE(std::isnan(samples.at("stbmon_seconds_since_last_good_section{table=\"channels\"}")));

  // Counters follow the monitor between scrapes.
  monitor.FeedDatagram(Bytes(100, 0), now / 1'000'000, now);
  exporter.Update(monitor);
  EXPECT_EQ(Parse(Scrape(exporter.Port())).at("stbmon_faults_total{kind=\"datagram_size\"}"), 2);
}

TEST(MetricsTest, TheProgramWatchesAndServesMetricsWhileRunning) {
  constexpr const char* kGroup = "239.255.1.8";
  constexpr std::uint16_t kPort = 20108;
  constexpr int kMetricsPort = 19464;
  std::string out;
  int status = -1;
  std::atomic<bool> done{false};
  std::thread monitor([&] {
    status = testsupport::RunToEnd(STB_MONITOR_PATH,
                                   {"--seconds", "3", "--watch", "--interval", "1", "--interface",
                                    "127.0.0.1", "--metrics", std::to_string(kMetricsPort), "--group",
                                    std::string(kGroup) + ":" + std::to_string(kPort)},
                                   &out)
                 .value_or(-1);
    done = true;
  });
  sink::UdpOptions options;
  options.localAddress = ::inet_addr("127.0.0.1");
  options.destination = ::inet_addr(kGroup);
  options.port = kPort;
  sink::UdpDatagramSink sender(options);
  ts::ContinuityCounter counter;
  std::map<std::string, double> scraped;
  for (int i = 0; i < 1000 && !done; ++i) {
    for (const Bytes& d : test::Datagrams(test::Packets({testsupport::kWorkedExampleAdSection}, 3, counter))) {
      sender.SendDatagram(d);
    }
    // The exporter is refreshed once a second, so the first scrapes may see packets but no
    // table yet; scrape until the table shows or the monitor ends.
    const auto version = scraped.find("stbmon_table_version{table=\"ads\"}");
    if (version == scraped.end() || version->second != 3) {
      scraped = Parse(Scrape(kMetricsPort));
    }
    testsupport::WaitUntil([&done] { return done.load(); }, std::chrono::milliseconds(10));
  }
  monitor.join();
  ASSERT_EQ(status, 0) << out;
  ASSERT_TRUE(scraped.count("stbmon_packets_total")) << "no metrics served";
  EXPECT_GT(scraped.at("stbmon_packets_total"), 0);
  EXPECT_EQ(scraped.at("stbmon_table_version{table=\"ads\"}"), 3);
  // One line a second, then the report.
  EXPECT_NE(out.find("KB/s, "), std::string::npos) << out;
  EXPECT_NE(out.find("versions ads 3 channels -"), std::string::npos) << out;
  EXPECT_EQ(out.find("second 1:"), std::string::npos) << "per-second lines are for the plain run\n" << out;
}

}  // namespace
}  // namespace stbmon
