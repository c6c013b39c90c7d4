/*
 * Turns the broadcast loop's per-cycle log lines into change lines and periodic summaries, passing
 * any other line straight through. AddLine parses each line, updates the on-air figures and the
 * counters of the current period, and calls Summarise once the period has run its length.
 */
#include "tidewell/app/QuietLog.h"

#include <cstdio>

namespace tidewell {

// For example, "play list:update,section(3):2,17,len:2048,sent:1024,\n" gives version 3, 2
// sections, cycle 17, length 2048 and sent 1024.
std::optional<CycleLine> ParseCycleLine(std::string_view line) {
  // sscanf needs a NUL-terminated string, which a string_view does not promise.
  const std::string text(line);
  CycleLine cycle;
  int consumed = 0;
  // %n adds nothing to sscanf's count, so 5 means all the numbers matched; `consumed` stays 0 when
  // the trailing comma was never reached.
  if (std::sscanf(text.c_str(), "play list:update,section(%d):%d,%d,len:%d,sent:%d,%n",
                  &cycle.version, &cycle.sections, &cycle.cycle, &cycle.length, &cycle.sent,
                  &consumed) != 5 ||
      consumed == 0) {
    return std::nullopt;
  }
  const std::string_view rest = line.substr(static_cast<std::size_t>(consumed));
  // Only a line ending may follow the last comma; any other tail makes it an ordinary line.
  if (!rest.empty() && rest != "\r\n" && rest != "\n") return std::nullopt;
  return cycle;
}

QuietLog::QuietLog(platform::LineSink& to, Clock clock) : to_(to), clock_(std::move(clock)) {}

void QuietLog::AddLine(std::string_view line) {
  const std::optional<CycleLine> cycle = ParseCycleLine(line);
  if (!cycle) {
    to_.AddLine(line);
    return;
  }
  const auto now = clock_();
  // The first cycle line opens the first summary period.
  if (!onAir_) periodStart_ = now;
  // Only the version, the section count or the length make a change line; the cycle number and the
  // sent bytes change on every cycle.
  if (!onAir_ || onAir_->version != cycle->version || onAir_->sections != cycle->sections ||
      onAir_->length != cycle->length) {
    onAir_ = cycle;
    to_.AddLine("on the air: table version " + std::to_string(cycle->version) + ", " +
                std::to_string(cycle->sections) + " section(s), " +
                std::to_string(cycle->length) + " bytes");
  }
  ++cycles_;
  if (cycle->sent < 0) ++failedSections_;
  // A cycle at 0 s and one at 60 s give a summary at the second, which counts both cycles.
  if (now - periodStart_ >= kSummaryPeriod) Summarise(now);
}

void QuietLog::Summarise(std::chrono::steady_clock::time_point now) {
  // onAir_ is always set here because AddLine sets it first; the seconds are truncated, so 61.9 s
  // reads 61.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - periodStart_);
  std::string line = "in the last " + std::to_string(seconds.count()) + " s: " +
                     std::to_string(cycles_) + " cycles, table version " +
                     std::to_string(onAir_->version) + ", " + std::to_string(onAir_->sections) +
                     " section(s)";
  if (failedSections_ > 0) line += ", " + std::to_string(failedSections_) + " failed sends";
  to_.AddLine(line);
  periodStart_ = now;
  cycles_ = 0;
  failedSections_ = 0;
}

}  // namespace tidewell
