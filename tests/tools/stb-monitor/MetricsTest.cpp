// The probe's figures as Prometheus scrapes them, and its --watch lines.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/TestFiles.h"
#include "tests/support/LoopbackGroup.h"

namespace stbmon {
namespace {

using test::Bytes;

// GET /metrics from 127.0.0.1:port; empty when nothing answers within `waitSeconds`.
std::string Scrape(int port, int waitSeconds = 2) {
  files::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  timeval timeout{waitSeconds, 0};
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
  // Read until the body is whole (Content-Length), the server closes, or the wait runs out.
  auto whole = [&response] {
    const auto end = response.find("\r\n\r\n");
    const auto length = response.find("Content-Length: ");
    if (end == std::string::npos || length == std::string::npos || length > end) return false;
    return response.size() - end - 4 >= std::strtoull(response.c_str() + length + 16, nullptr, 10);
  };
  for (int i = 0; i < 1000 && !whole(); ++i) {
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
  EXPECT_EQ(samples.at("stbmon_pid_packets_total{pid=\"0x0003\",table=\"ads\"}"), 18);
  EXPECT_EQ(samples.at("stbmon_pid_bytes_total{pid=\"0x0003\",table=\"ads\"}"), 18 * 188);
  EXPECT_EQ(samples.at("stbmon_datagrams_total"), 19);
  EXPECT_EQ(samples.at("stbmon_sections_total{crc=\"good\"}"), 18);
  EXPECT_EQ(samples.at("stbmon_faults_total{kind=\"datagram_size\"}"), 1);
  EXPECT_EQ(samples.at("stbmon_table_version{table=\"ads\"}"), 6);
  EXPECT_DOUBLE_EQ(samples.at("stbmon_ad_pass_seconds"), 0.6);
  EXPECT_DOUBLE_EQ(samples.at("stbmon_acquisition_seconds{from=\"join\",table=\"ads\"}"), 0.3);
  EXPECT_DOUBLE_EQ(samples.at("stbmon_seconds_since_last_good_section{table=\"ads\"}"), 0.1);
  // Never seen: silent since joining.
  EXPECT_DOUBLE_EQ(samples.at("stbmon_seconds_since_last_good_section{table=\"channels\"}"), 1.8);
  EXPECT_DOUBLE_EQ(samples.at("stbmon_seconds_since_last_datagram"), 0.0);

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
  // Long enough for a slow start (a sanitizer's runtime, a busy machine) to
  // leave whole intervals with the stream still coming.
  std::thread monitor([&] {
    status = testsupport::RunToEnd(STB_MONITOR_PATH,
                                   {"--seconds", "8", "--watch", "--interval", "1", "--interface",
                                    "127.0.0.1", "--metrics", std::to_string(kMetricsPort), "--group",
                                    std::string(kGroup) + ":" + std::to_string(kPort)},
                                   &out)
                 .value_or(-1);
    done = true;
  });
  sink::UdpDatagramSink sender(testsupport::LoopbackGroupSender(kGroup, kPort));
  ts::ContinuityCounter counter;
  std::map<std::string, double> scraped;
  for (int i = 0; i < 1000 && !done; ++i) {
    for (const Bytes& d : test::Datagrams(test::Packets({testsupport::kWorkedExampleAdSection}, 3, counter))) {
      sender.SendDatagram(d);
    }
    // The exporter is refreshed once a second, so the first scrapes may see packets but no
    // table yet; scrape until the table shows or the monitor ends.
    const auto version = scraped.find("stbmon_table_version{table=\"ads\"}");  // NOLINT
    if (version == scraped.end() || version->second != 3) {
      scraped = Parse(Scrape(kMetricsPort));
    }
    testsupport::WaitUntil([&done] { return done.load(); }, std::chrono::milliseconds(10));
  }
  monitor.join();
  ASSERT_EQ(status, 0) << out;
  ASSERT_TRUE(scraped.count("stbmon_datagrams_total")) << "no metrics served";
  EXPECT_GT(scraped.at("stbmon_datagrams_total"), 0);
  EXPECT_EQ(scraped.at("stbmon_table_version{table=\"ads\"}"), 3);
  // One line a second, then the report.
  EXPECT_NE(out.find(" KB/s (ads "), std::string::npos) << out;
  EXPECT_NE(out.find("versions ads 3 channels -"), std::string::npos) << out;
  EXPECT_EQ(out.find("second 1:"), std::string::npos) << "per-second lines are for the plain run\n" << out;
}

// Every fault kind is there at 0 before the first one, so increase() sees
// the first; the names pass promtool's checks where it is installed.
TEST(MetricsTest, EveryFaultKindStartsAtZeroAndTheNamesPassPromtool) {
  StreamMonitor monitor;
  monitor.Joined(0);
  MetricsExporter exporter;
  ASSERT_EQ(exporter.Listen("127.0.0.1:0"), "");
  exporter.Update(monitor);
  const std::string text = Scrape(exporter.Port());
  const auto samples = Parse(text);
  for (int k = 0; k < kFaultKindCount; ++k) {
    const std::string name =
        "stbmon_faults_total{kind=\"" + std::string(FaultKindName(static_cast<FaultKind>(k))) + "\"}";
    ASSERT_TRUE(samples.count(name)) << name;
    EXPECT_EQ(samples.at(name), 0) << name;
  }
  EXPECT_EQ(samples.at("stbmon_version_changes_total"), 0);
  EXPECT_EQ(samples.count("stbmon_rate_kilobytes_per_second{stream=\"all\"}"), 0u);
  EXPECT_EQ(samples.at("stbmon_rate_bytes_per_second{stream=\"all\"}"), 0);
  bool buildInfo = false;
  for (const auto& [name, value] : samples) buildInfo |= name.starts_with("stbmon_build_info{version=") && value == 1;
  EXPECT_TRUE(buildInfo) << text;

  if (std::system("command -v promtool >/dev/null 2>&1") != 0) GTEST_SKIP() << "promtool not installed";
  testsupport::TempDir dir("metrics-promtool");
  testsupport::WriteFile(dir.File("metrics.txt"), text);
  std::string out;
  const auto status = testsupport::RunToEnd(
      "/bin/sh", {"-c", "promtool check metrics < " + dir.File("metrics.txt") + " 2>&1"}, &out);
  EXPECT_EQ(status.value_or(-1), 0) << out;
}

// The rate gauge is the last interval's rate: after forty silent seconds it
// says 0, whatever came before.
TEST(MetricsTest, TheRateGaugeFollowsTheLastIntervalAndSilenceShows) {
  StreamMonitor monitor;
  monitor.StartClock(0);
  monitor.Joined(0);
  ts::ContinuityCounter counter;
  std::int64_t ms = 0;
  for (int i = 0; i < 100; ++i, ms += 100) {
    for (const Bytes& d : test::Datagrams(test::Packets({testsupport::kWorkedExampleAdSection}, 3, counter))) {
      monitor.FeedDatagram(d, ms, ms * 1'000'000);
    }
  }
  MetricsExporter exporter(10);
  ASSERT_EQ(exporter.Listen("127.0.0.1:0"), "");
  monitor.AdvanceTo(ms);
  exporter.Update(monitor);
  const double sending = Parse(Scrape(exporter.Port())).at("stbmon_rate_bytes_per_second{stream=\"ads\"}");
  EXPECT_GT(sending, 0);

  ms += 40'000;
  monitor.AdvanceTo(ms);
  monitor.AdvanceTiming(ms * 1'000'000);
  exporter.Update(monitor);
  const auto silent = Parse(Scrape(exporter.Port()));
  EXPECT_EQ(silent.at("stbmon_rate_bytes_per_second{stream=\"ads\"}"), 0);
  EXPECT_NEAR(silent.at("stbmon_seconds_since_last_datagram"), 40.1, 1e-9);
  EXPECT_NEAR(silent.at("stbmon_seconds_since_last_good_section{table=\"ads\"}"), 40.1, 1e-9);
}

// Two senders of one PID in turn are a fault naming both; a sender that
// restarts (a new port, never the old one again) is not.
TEST(MetricsTest, ASecondSenderIsAFaultARestartIsNot) {
  const DatagramSource first{0xC0000207, 40001};
  const DatagramSource restarted{0xC0000207, 40002};
  const DatagramSource other{0xC0000208, 40001};
  ts::ContinuityCounter counter;
  const auto datagrams = test::Datagrams(test::Packets({testsupport::kWorkedExampleAdSection}, 3, counter));
  struct Case {
    const char* name;
    std::vector<DatagramSource> senders;
    std::uint64_t faults;
  };
  for (const Case& c : {Case{"one", {first, first, first}, 0}, Case{"restart", {first, restarted, restarted}, 0},
                        Case{"two", {first, other, first, other}, 1}}) {
    StreamMonitor monitor;
    std::int64_t ms = 0;
    for (const DatagramSource& s : c.senders) monitor.FeedDatagram(datagrams[0], ms++, -1, s);
    EXPECT_EQ(monitor.Faults().CountOf(FaultKind::kSecondSender), c.faults) << c.name;
    if (c.faults > 0) {
      const auto& entries = monitor.Faults().Entries();
      const auto found = std::find_if(entries.begin(), entries.end(),
                                      [](const Fault& f) { return f.kind == FaultKind::kSecondSender; });
      ASSERT_NE(found, entries.end());
      const Fault& fault = *found;
      EXPECT_NE(DescribeWhere(fault).find("from 192.0.2.7:40001"), std::string::npos) << DescribeWhere(fault);
      EXPECT_NE(fault.message.find("192.0.2.7:40001"), std::string::npos) << fault.message;
      EXPECT_NE(fault.message.find("192.0.2.8:40001"), std::string::npos) << fault.message;
    }
  }
}

// Idle connections (a client that connects and says nothing) hold a worker
// for the request timeout at most: the next scrape is still answered.
TEST(MetricsTest, IdleConnectionsDoNotStopAScrape) {
  StreamMonitor monitor;
  MetricsExporter exporter;
  ASSERT_EQ(exporter.Listen("127.0.0.1:0"), "");
  exporter.Update(monitor);
  std::vector<files::UniqueFd> idle;
  for (int i = 0; i < MetricsExporter::kWorkers + 2; ++i) {
    files::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(exporter.Port()));
    to.sin_addr.s_addr = ::inet_addr("127.0.0.1");
    ASSERT_EQ(::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    if (i % 2) ::send(fd.Get(), "GET /met", 8, MSG_NOSIGNAL);  // half a request
    idle.push_back(std::move(fd));
  }
  // Every worker is held: one is free again after kRequestTimeoutMs.
  const std::string text = Scrape(exporter.Port(), 5 * MetricsExporter::kRequestTimeoutMs / 1000);
  EXPECT_NE(text.find("stbmon_datagrams_total"), std::string::npos);
}

}  // namespace
}  // namespace stbmon
