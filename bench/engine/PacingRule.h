#pragma once

#include <algorithm>
#include <cstdint>

namespace plakor::bench {

// The pacing rule on an ideal clock (sends take no time, sleeps end exactly
// at their deadline): the time, in nanoseconds after the first datagram, at
// which the n-th datagram (1-based) leaves, when every pass carries
// `perPass` datagrams at `perSecond` datagrams a second. -1 when it never
// leaves (rate 0).
inline std::int64_t RuleTimeOfDatagram(std::int64_t n, std::int64_t perPass, std::int64_t perSecond) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  if (n <= 1) return 0;
  if (perSecond <= 0) return -1;
  std::int64_t t = 0;
  std::int64_t count = 0;
  for (;;) {
    std::int64_t windowStart = t;  // every pass restarts the window
    std::int64_t sent = 0;
    for (std::int64_t i = 0; i < perPass; ++i) {
      if (++count == n) return t;
      ++sent;
      for (;;) {  // wait for the next one
        if (t - windowStart >= kSecond) {
          windowStart = t;
          sent = 0;
        }
        const std::int64_t due = ((sent + 1) * kSecond + perSecond - 1) / perSecond;
        if (t - windowStart >= due) break;
        if (sent == 0 && due >= kSecond) break;  // one a second: the window's first goes at once
        t = windowStart + std::min(due, kSecond);
      }
    }
  }
}

}  // namespace plakor::bench
