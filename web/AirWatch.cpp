/*
 * Watches a multicast group on a thread of its own: Start opens the socket and only then starts
 * Run, which feeds datagrams into a fresh StreamMonitor for each window and publishes a report
 * about once per kReportEvery. Report and Publish share one mutex, so the page always reads a
 * whole report. Any failure is published as {"problem": ...} and ends the thread. Each receive
 * waits at most kReceiveWaitMs, so a stop request is seen soon after the destructor makes it.
 */
#include "web/AirWatch.h"

#include <algorithm>
#include <vector>

#include "common/sink/Ipv4Address.h"
#include "tools/stb-monitor/stbmon/MulticastReceiver.h"
#include "tools/stb-monitor/stbmon/ReportWriter.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tools/stb-monitor/stbmon/TextDecoder.h"

namespace web {
namespace {

// Uses the steady clock, so a change of the wall clock cannot stretch or cut a window.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The per-second lists grow with the window and the page does not draw them.
void DropPerSecond(nlohmann::json& report) {
  // A report without a rate object is left as it is.
  if (!report.contains("rate") || !report["rate"].is_object()) return;
  for (auto& [name, rate] : report["rate"].items()) {
    if (rate.is_object()) rate.erase("per_second");
  }
}

}  // namespace

// Defined here, so the header need not include the receiver's header.
struct AirWatch::Receiver {
  stbmon::MulticastReceiver socket;
};

AirWatch::AirWatch(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress)
    : group_(group), port_(port), interface_(interfaceAddress) {}

// The join must come in the body: receiver_ is declared after thread_, so it is destroyed first,
// and Run uses it until it returns.
AirWatch::~AirWatch() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

// On an open failure the problem is both published and returned, and no thread is started.
std::string AirWatch::Start() {
  receiver_ = std::make_unique<Receiver>();
  const std::string error = receiver_->socket.Open(group_, port_, interface_);
  if (!error.empty()) {
    const std::string problem =
        "cannot receive " + sink::FormatIpv4(group_) + ":" + std::to_string(port_) + ": " + error;
    Publish({{"problem", problem}});
    return problem;
  }
  // The thread captures this; the destructor's join keeps the object alive as long as Run runs.
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  return {};
}

nlohmann::json AirWatch::Report() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock.
  return report_;
}

void AirWatch::Publish(nlohmann::json report) {
  std::lock_guard lock(mutex_);
  report_ = std::move(report);
}

void AirWatch::Run(std::stop_token stop) {
  // Without a decoder no report can be written, so the thread publishes the problem and ends.
  auto decoder = stbmon::TextDecoder::Open(stbmon::TextDecoder::kDefaultCodePage);
  if (!decoder) {
    Publish({{"problem", "the box's code page (GBK) is not known to iconv here"}});
    return;
  }
  stbmon::ReportSource source;
  source.kind = "udp";
  source.group = sink::FormatIpv4(group_) + ":" + std::to_string(port_);
  source.interface = sink::FormatIpv4(interface_);
  std::vector<std::uint8_t> buffer(stbmon::MulticastReceiver::kMaxDatagramBytes);
  const auto windowMs = std::chrono::duration_cast<std::chrono::milliseconds>(kWindow).count();
  while (!stop.stop_requested()) {
    // A new monitor each window resets every finding after kWindow; its clock and join time start
    // together with the window.
    stbmon::StreamMonitor monitor;
    const std::int64_t start = NowMs();
    monitor.StartClock(start);
    monitor.Joined(stbmon::MulticastReceiver::ClockNs());
    // Starting at the window's start makes the first pass publish a report at once.
    std::int64_t nextReport = start;
    while (!stop.stop_requested() && NowMs() - start < windowMs) {
      const auto result = receiver_->socket.Receive(buffer, kReceiveWaitMs);
      if (result.status == stbmon::ReceiveStatus::kDatagram) {
        // The size is clamped to the buffer before it is viewed as a span.
        const std::size_t size = std::min(result.size, buffer.size());
        monitor.FeedDatagram(std::span<const std::uint8_t>(buffer.data(), size), NowMs(), result.receivedNs,
                             result.source);
      } else if (result.status == stbmon::ReceiveStatus::kError) {
        // A receive error ends the thread and leaves the problem as the last report; other
        // statuses fall through so the monitor still advances.
        Publish({{"problem", "receiving " + source.group + " failed"}});
        return;
      }
      monitor.AdvanceTo(NowMs());
      monitor.AdvanceTiming(stbmon::MulticastReceiver::ClockNs());
      if (NowMs() >= nextReport) {
        // The report is dumped with invalid UTF-8 replaced and parsed back, so decoded strings
        // that are not valid UTF-8 cannot make a later dump throw.
        nlohmann::json report = nlohmann::json::parse(
            stbmon::ReportWriter::ToJson(monitor, *decoder, source)
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        DropPerSecond(report);
        report["group"] = source.group;
        // Whole seconds since the window began.
        report["watchingSeconds"] = (NowMs() - start) / 1000;
        Publish(std::move(report));
        // The next report is counted from now rather than from the last deadline, so a slow pass
        // does not bunch reports together.
        nextReport = NowMs() + kReportEvery.count();
      }
    }
  }
}

}  // namespace web
