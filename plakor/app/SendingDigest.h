#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "common/platform/LineSink.h"

namespace plakor {

// The headless journal's filter of the engine's lines: of the "Sending :"
// line per ad and pass it passes on each ad's first only (again after any
// other line, such as a reload's), and once a minute a summary of the
// sends; every other line passes at once. `--verbose` goes without it.
// Called on the engine's threads.
class SendingDigest final : public platform::LineSink {
 public:
  static constexpr std::chrono::seconds kSummaryPeriod{60};
  // Ads told since the last other line; more are not remembered.
  static constexpr std::size_t kMaxAdsRemembered = 1024;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit SendingDigest(platform::LineSink& to, Clock clock = std::chrono::steady_clock::now);
  void AddLine(std::string_view line) override;
  void AddNotice(std::string_view line) override { to_.AddNotice(line); }

 private:
  platform::LineSink& to_;
  Clock clock_;
  std::mutex mutex_;  // the send thread and a reload's builder may both write
  std::set<std::string, std::less<>> told_;
  std::set<std::string, std::less<>> inPeriod_;  // the ads sent in this summary period
  std::chrono::steady_clock::time_point periodStart_{};
  bool periodStarted_ = false;
  std::uint64_t sends_ = 0;  // in this summary period
};

}  // namespace plakor
