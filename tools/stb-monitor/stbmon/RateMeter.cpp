#include "tools/stb-monitor/stbmon/RateMeter.h"

#include <algorithm>

namespace stbmon {

void RateMeter::Start(std::int64_t nowMs) {
  if (!Started()) startMs_ = latestMs_ = nowMs;
}

void RateMeter::AdvanceTo(std::int64_t nowMs) {
  if (!Started()) return;
  latestMs_ = std::max(latestMs_, nowMs);
  const auto index = static_cast<std::size_t>((latestMs_ - startMs_) / kMsPerSecond);
  if (index < kMaxSeconds && seconds_.size() < index + 1) seconds_.resize(index + 1);
}

void RateMeter::Add(std::size_t datagramBytes, std::int64_t nowMs) {
  if (!Started()) startMs_ = latestMs_ = nowMs;
  AdvanceTo(nowMs);
  ++totalDatagrams_;
  totalBytes_ += datagramBytes;
  const auto index = static_cast<std::size_t>((latestMs_ - startMs_) / kMsPerSecond);
  if (index < seconds_.size()) {
    ++seconds_[index].datagrams;
    seconds_[index].bytes += datagramBytes;
  }
}

std::size_t RateMeter::CompletedSeconds() const {
  if (!Started()) return 0;
  return std::min(static_cast<std::size_t>((latestMs_ - startMs_) / kMsPerSecond), seconds_.size());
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
