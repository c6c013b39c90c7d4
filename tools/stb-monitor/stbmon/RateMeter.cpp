/*
 * Buckets datagrams into whole seconds counted from the start time and derives rates from them.
 * Add() and AdvanceTo() grow the deque up to the current second. Element i is second firstKept_ +
 * i. Once the history passes kMaxSeconds, the oldest seconds are dropped and firstKept_ moves up.
 */
#include "tools/stb-monitor/stbmon/RateMeter.h"

#include <algorithm>

namespace stbmon {

void RateMeter::Start(std::int64_t nowMs) {
  if (!Started()) startMs_ = latestMs_ = nowMs;
}

std::size_t RateMeter::CurrentIndex() const {
  // Start 1,000 ms with latest 3,499 ms gives index 2, the third second.
  return static_cast<std::size_t>((latestMs_ - startMs_) / kMsPerSecond);
}

void RateMeter::AdvanceTo(std::int64_t nowMs) {
  if (!Started()) return;
  // An earlier nowMs keeps the latest time, so a late datagram lands in the current second.
  latestMs_ = std::max(latestMs_, nowMs);
  const std::size_t index = CurrentIndex();
  if (index >= firstKept_ + kMaxSeconds) {
    // A long silence: everything kept is older than the window.
    const std::size_t newFirst = index + 1 - kMaxSeconds;
    const std::size_t drop = std::min(seconds_.size(), newFirst - firstKept_);
    seconds_.erase(seconds_.begin(), seconds_.begin() + static_cast<std::ptrdiff_t>(drop));
    firstKept_ = newFirst;
  }
  // Empty seconds fill any gap, so the current second is always the last element, as Add() relies
  // on.
  if (index + 1 > firstKept_ + seconds_.size()) seconds_.resize(index + 1 - firstKept_);
}

void RateMeter::Add(std::size_t datagramBytes, std::int64_t nowMs) {
  if (!Started()) startMs_ = latestMs_ = nowMs;
  AdvanceTo(nowMs);
  ++totalDatagrams_;
  totalBytes_ += datagramBytes;
  Second& current = seconds_.back();
  ++current.datagrams;
  current.bytes += datagramBytes;
}

std::size_t RateMeter::CompletedSeconds() const { return Started() ? CurrentIndex() : 0; }

RateMeter::Second RateMeter::At(std::size_t index) const {
  if (index < firstKept_ || index - firstKept_ >= seconds_.size()) return {};
  return seconds_[index - firstKept_];
}

RateMeter::Second RateMeter::LastSeconds(std::size_t count) const {
  const std::size_t done = CompletedSeconds();
  Second sum;
  // With done 10 and count 3, this sums seconds 7, 8 and 9.
  for (std::size_t i = done > count ? done - count : 0; i < done; ++i) {
    const Second s = At(i);
    sum.datagrams += s.datagrams;
    sum.bytes += s.bytes;
  }
  return sum;
}

double RateMeter::RecentBytesPerSecond(std::size_t count) const {
  const std::size_t span = std::min(count, CompletedSeconds());
  if (span == 0) return 0.0;
  return static_cast<double>(LastSeconds(span).bytes) / static_cast<double>(span);
}

double RateMeter::ElapsedSeconds() const {
  if (!Started()) return 0.0;
  return static_cast<double>(std::max<std::int64_t>(latestMs_ - startMs_, 1)) / kMsPerSecond;
}

double RateMeter::DatagramsPerSecond() const {
  return Started() ? static_cast<double>(totalDatagrams_) / ElapsedSeconds() : 0.0;
}

double RateMeter::WireKiloBytesPerSecond() const {
  return Started() ? static_cast<double>(totalBytes_) / kKiloByte / ElapsedSeconds() : 0.0;
}

double RateMeter::SenderKiloBytesPerSecond() const {
  return Started() ? static_cast<double>(totalDatagrams_ * kSenderDatagramBytes) / kKiloByte /
                         ElapsedSeconds()
                   : 0.0;
}

}  // namespace stbmon
