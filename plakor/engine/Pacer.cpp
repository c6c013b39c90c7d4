#include "engine/Pacer.h"

#include <algorithm>

namespace plakor {
namespace {
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
}

std::int64_t DatagramsPerSecond(std::int64_t rateKilobytes) {
  if (rateKilobytes <= 0) return 0;
  const std::int64_t perSecond = rateKilobytes * kRateUnitBytes / kFullDatagramBytes;
  return std::min(perSecond, kMaxDatagramsPerSecond);
}

Pacer::Pacer(platform::StoppableWait* clock, std::int64_t rateKilobytes,
             const std::atomic<bool>& stop)
    : clock_(clock), perSecond_(DatagramsPerSecond(rateKilobytes)), stop_(stop) {}

Pacer::Nanos Pacer::OnTime(Nanos now, Nanos deadline) const {
  return (now >= deadline && now - deadline < kOnTimeSlack) ? deadline : now;
}

void Pacer::StartPass() {
  // Worked out before the count below starts afresh.
  if (readyAtNextDue_) readyAt_ = DueAt(DueOffsetOfNext());
  readyAtNextDue_ = false;
  sentInWindow_ = 0;
  credit_ = 0;
  if (clock_ == nullptr) return;
  const Nanos now = clock_->Now();
  windowStart_ = readyAt_ ? OnTime(now, *readyAt_) : now;
  readyAt_.reset();
}

std::int64_t Pacer::DueOffsetOfNext() const {
  // The least elapsed time with elapsed x (per second / 1e9 ns) - sent >= 1.
  return ((sentInWindow_ + 1) * kNanosPerSecond + perSecond_ - 1) / perSecond_;
}

Pacer::Nanos Pacer::DueAt(std::int64_t dueOffset) const {
  return windowStart_ + Nanos(std::min(dueOffset, kNanosPerSecond));
}

void Pacer::AfterDatagram() {
  ++sentInWindow_;
  if (clock_ == nullptr) return;
  if (credit_ > 0) {  // already known to be allowed: behind schedule or an unreachable rate
    --credit_;
    readyAtNextDue_ = true;
    return;
  }
  readyAt_.reset();
  readyAtNextDue_ = false;
  bool slept = false;
  Nanos deadline{};
  while (!stop_.load(std::memory_order_relaxed)) {
    const Nanos now = slept ? OnTime(clock_->Now(), deadline) : clock_->Now();
    if (now - windowStart_ >= kWindow) {
      windowStart_ = OnTime(now, windowStart_ + kWindow);
      sentInWindow_ = 0;
    }
    if (perSecond_ == 0) {  // rate 0: nothing more until stopped
      clock_->WaitUntil(platform::StoppableWait::kForever);
      continue;
    }
    const std::int64_t elapsed = (now - windowStart_).count();
    const std::int64_t due = DueOffsetOfNext();
    const Nanos dueAt = DueAt(due);
    // At one datagram a second the rule would never open a fresh window
    // (it rolls over before its first datagram is due): let that one go.
    const bool emptyWindowNeverOpens = sentInWindow_ == 0 && due >= kNanosPerSecond;
    if (elapsed >= due || emptyWindowNeverOpens) {
      const std::int64_t allowedByNow = elapsed * perSecond_ / kNanosPerSecond;
      credit_ = std::clamp(allowedByNow - sentInWindow_ - 1, std::int64_t{0}, kMaxCredit);
      // When the rule let it go; earlier than now when the sender is behind.
      readyAt_ = emptyWindowNeverOpens ? now : std::min(now, dueAt);
      return;
    }
    deadline = dueAt;
    clock_->WaitUntil(deadline);
    slept = true;
  }
}

}  // namespace plakor
