/*
 * One mutex guards all state, as lines come from more than one thread; the summary period starts
 * at the first "Sending :" line, not at construction.
 */
#include "plakor/app/SendingDigest.h"

#include <utility>

namespace plakor {
namespace {

constexpr std::string_view kSendingLead = "Sending :";

}  // namespace

SendingDigest::SendingDigest(platform::LineSink& to, Clock clock) : to_(to), clock_(std::move(clock)) {}

void SendingDigest::AddLine(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (!line.starts_with(kSendingLead)) {
    told_.clear();  // after a reload or a warning, say again what is sent
    to_.AddLine(line);
    return;
  }
  const auto now = clock_();
  if (!periodStarted_) {
    periodStart_ = now;
    periodStarted_ = true;
  }
  if (told_.find(line) == told_.end()) {
    // At the cap the whole set is forgotten, so distinct lines after it are told again.
    if (told_.size() >= kMaxAdsRemembered) told_.clear();
    told_.emplace(line);
    to_.AddLine(line);
  }
  ++sends_;
  if (inPeriod_.size() < kMaxAdsRemembered && inPeriod_.find(line) == inPeriod_.end()) inPeriod_.emplace(line);
  // Checked only when a "Sending :" line arrives, so a stream that stops sending writes no
  // summary; sends at 0 s and 61 s give a summary of 61 s.
  if (now - periodStart_ >= kSummaryPeriod) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - periodStart_);
    to_.AddLine("in the last " + std::to_string(seconds.count()) + " s: " + std::to_string(sends_) +
                " ad sends, " + std::to_string(inPeriod_.size()) + " different ad(s)");
    periodStart_ = now;
    sends_ = 0;
    inPeriod_.clear();
  }
}

}  // namespace plakor
