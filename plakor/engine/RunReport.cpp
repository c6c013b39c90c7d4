#include "plakor/engine/RunReport.h"

#include <cstdio>

#include "common/sink/Ipv4Address.h"

namespace plakor {
namespace {

constexpr int kVersionBitsMask = 0x1F;  // the sections' 5-bit version
constexpr std::int64_t kWholeSecondsFrom = 10'000;  // below, a tenth of a second is worth showing

std::string PassLength(std::chrono::milliseconds length) {
  const std::int64_t ms = length.count();
  if (ms >= kWholeSecondsFrom) return std::to_string((ms + 500) / 1000) + " s";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
  return text;
}

}  // namespace

std::string DescribeSending(const RunReport& report, const std::string& adapterName) {
  std::string from = !adapterName.empty() ? adapterName
                     : report.adapter == 0 ? std::string("any interface")
                                           : sink::FormatIpv4(report.adapter);
  if (!report.adapterBound) from += " (cannot bind: default route)";
  std::string text = "Sending " + std::to_string(report.rate) + " KB/s to " +
                     sink::FormatIpv4(report.destination) + ":" + std::to_string(report.port) +
                     " from " + from + ", ad_version " + std::to_string(report.version & kVersionBitsMask) +
                     ", pass " + std::to_string(report.passesDone + 1);
  if (report.passesDone > 0) text += ", " + PassLength(report.lastPass) + " a pass";
  return text;
}

std::string DescribeSilence(SilenceReason reason, const std::string& configPath) {
  std::string why;
  switch (reason) {
    case SilenceReason::kStopped:
      why = "stopped";
      break;
    case SilenceReason::kStarting:
      why = "reading the ads";
      break;
    case SilenceReason::kConfigUnreadable:
      why = configPath + " is missing or cannot be read";
      break;
    case SilenceReason::kNoAdCount:
      why = configPath + " has no usable total_pic in [system]";
      break;
    case SilenceReason::kNothingToSend:
      why = "no ad of " + configPath + " could be built";
      break;
    case SilenceReason::kNoSocket:
      why = "the sending socket could not be made";
      break;
  }
  return "Nothing is being sent: " + why;
}

}  // namespace plakor
