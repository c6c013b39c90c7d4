/*
 * Keeps one token bucket per client, refilled lazily from the elapsed time whenever it is read.
 */
#include "web/RateLimiter.h"

#include <algorithm>

namespace web {

double RateLimiter::Refill(Bucket& bucket, std::chrono::steady_clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
  // The refill is capped at burst and ignores a clock going back; with burst 5 and perSecond 0.5,
  // 2 tokens plus 4 seconds give 4.
  bucket.tokens = std::min(burst_, bucket.tokens + std::max(0.0, seconds) * perSecond_);
  bucket.filled = now;
  return bucket.tokens;
}

bool RateLimiter::Take(const std::string& client) {
  const auto now = clock_();
  if (buckets_.size() >= kMaxClients) {
    std::erase_if(buckets_, [this, now](const auto& item) {
      Bucket bucket = item.second;
      return Refill(bucket, now) >= burst_;
    });
  }
  auto [found, added] = buckets_.try_emplace(client, Bucket{burst_, now});
  Bucket& bucket = found->second;
  if (!added) Refill(bucket, now);
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

}  // namespace web
