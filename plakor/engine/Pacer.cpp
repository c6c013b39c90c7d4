#include "plakor/engine/Pacer.h"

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
  // The least elapsed time with elapsed x (per second / 1e9 ns) >= sent:
  // the window's first at once, then one every interval.
  return (sentInWindow_ * kNanosPerSecond + perSecond_ - 1) / perSecond_;
}

Pacer::Nanos Pacer::DueAt(std::int64_t dueOffset) const {
  return windowStart_ + Nanos(std::min(dueOffset, kNanosPerSecond));
}

bool Pacer::CountAndCheckDue() {
  ++sentInWindow_;
  if (clock_ == nullptr) return true;
  if (credit_ > 0) {  // already known to be allowed: behind schedule or an unreachable rate
    --credit_;
    readyAtNextDue_ = true;
    return true;
  }
  readyAt_.reset();
  readyAtNextDue_ = false;
  if (stop_.load(std::memory_order_relaxed)) return true;
  const std::optional<Nanos> deadline = Evaluate(clock_->Now());
  if (!deadline) return true;
  deadline_ = *deadline;
  return false;
}

void Pacer::WaitUntilDue() {
  if (clock_ == nullptr) return;
  while (!stop_.load(std::memory_order_relaxed)) {
    clock_->WaitUntil(deadline_);
    if (stop_.load(std::memory_order_relaxed)) return;
    const Nanos now = deadline_ == platform::StoppableWait::kForever
                          ? clock_->Now()
                          : OnTime(clock_->Now(), deadline_);
    const std::optional<Nanos> next = Evaluate(now);
    if (!next) return;
    deadline_ = *next;
  }
}

std::optional<Pacer::Nanos> Pacer::Evaluate(Nanos now) {
  if (now - windowStart_ >= kWindow) {
    windowStart_ = OnTime(now, windowStart_ + kWindow);
    sentInWindow_ = 0;
  }
  if (perSecond_ == 0) return platform::StoppableWait::kForever;  // rate 0: nothing more until stopped
  const std::int64_t elapsed = (now - windowStart_).count();
  const std::int64_t due = DueOffsetOfNext();
  const Nanos dueAt = DueAt(due);
  if (elapsed >= due) {
    // elapsed < 1 s here, so never more than the rate's datagrams in a window.
    const std::int64_t allowedByNow = elapsed * perSecond_ / kNanosPerSecond + 1;
    credit_ = std::clamp(allowedByNow - sentInWindow_ - 1, std::int64_t{0}, kMaxCredit);
    // When the rule let it go; earlier than now when the sender is behind.
    readyAt_ = std::min(now, dueAt);
    return std::nullopt;
  }
  return dueAt;
}

}  // namespace plakor
