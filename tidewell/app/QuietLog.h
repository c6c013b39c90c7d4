#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform/LineSink.h"

namespace tidewell {

// One broadcast cycle as its log line tells it:
// "play list:update,section(VV):N,C,len:L,sent:S,".
struct CycleLine {
  int version = 0;
  int sections = 0;
  int cycle = 0;
  int length = 0;
  int sent = 0;  // the previous section's bytes; -1 when a packet failed
};

// Reads a cycle line; nullopt for any other line.
std::optional<CycleLine> ParseCycleLine(std::string_view line);

// The headless journal's filter: of the broadcast loop's one line per cycle
// it passes on only what changes (the table version, the number of
// sections) and, once a minute, a summary of the cycles; notices (channels
// not sent, failures) pass at once. Lines that are not cycle lines pass.
// Called on the broadcast thread only.
class QuietLog final : public platform::LineSink {
 public:
  static constexpr std::chrono::seconds kSummaryPeriod{60};
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit QuietLog(platform::LineSink& to, Clock clock = std::chrono::steady_clock::now);
  void AddLine(std::string_view line) override;
  void AddNotice(std::string_view line) override { to_.AddNotice(line); }

 private:
  void Summarise(std::chrono::steady_clock::time_point now);

  platform::LineSink& to_;
  Clock clock_;
  std::optional<CycleLine> onAir_;  // what the last change line said
  std::chrono::steady_clock::time_point periodStart_{};
  std::uint64_t cycles_ = 0;         // in this summary period
  std::uint64_t failedSections_ = 0;  // sections with a failed packet, in this period
};

}  // namespace tidewell
