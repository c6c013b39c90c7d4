#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace plakor::bench {

// The pacing rule on an ideal clock (sends take no time, sleeps end exactly
// at their deadline): when each of the first `n` datagrams leaves, in
// nanoseconds after the first, when every pass carries `perPass` datagrams
// at `perSecond` datagrams a second. Empty for rate 0.
inline std::vector<std::int64_t> RuleTimes(std::size_t n, std::int64_t perPass,
                                           std::int64_t perSecond) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  std::vector<std::int64_t> times;
  if (perSecond <= 0 || perPass <= 0) return times;
  times.reserve(n);
  std::int64_t t = 0;
  while (times.size() < n) {
    std::int64_t windowStart = t;  // every pass restarts the window
    std::int64_t sent = 0;
    for (std::int64_t i = 0; i < perPass && times.size() < n; ++i) {
      times.push_back(t);
      ++sent;
      for (;;) {  // wait for the next one
        if (t - windowStart >= kSecond) {
          windowStart = t;
          sent = 0;
        }
        // The window's first at once, then one every interval.
        const std::int64_t due = (sent * kSecond + perSecond - 1) / perSecond;
        if (t - windowStart >= due) break;
        t = windowStart + std::min(due, kSecond);
      }
    }
  }
  return times;
}

}  // namespace plakor::bench
