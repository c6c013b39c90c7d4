#pragma once

#include <chrono>
#include <map>
#include <string>

#include "web/SessionStore.h"

namespace web {

// A token bucket per client address: `burst` requests at once, then
// `perSecond` more each second.
class RateLimiter {
 public:
  static constexpr std::size_t kMaxClients = 1024;  // full buckets are forgotten past this

  RateLimiter(SteadyClock clock, double burst, double perSecond)
      : clock_(std::move(clock)), burst_(burst), perSecond_(perSecond) {}

  // Takes one token for `client`; false when its bucket is empty.
  bool Take(const std::string& client);

 private:
  struct Bucket {
    double tokens = 0;
    std::chrono::steady_clock::time_point filled;
  };
  double Refill(Bucket& bucket, std::chrono::steady_clock::time_point now) const;

  SteadyClock clock_;
  double burst_;
  double perSecond_;
  std::map<std::string, Bucket> buckets_;
};

}  // namespace web
