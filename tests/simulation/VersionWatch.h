#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>

#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace sim {

// One version with two contents, as the monitor library finds it, over a
// whole sequence: the five version bits wrap after 32 changes, so each
// monitor sees fewer than that and a newer one overlaps it.
class VersionWatch {
 public:
  static constexpr std::uint64_t kOverlapChanges = 14;  // two sightings this close share a monitor
  static constexpr std::uint64_t kSpanChanges = 30;     // below the 32 a wrap takes

  VersionWatch();
  void Feed(std::span<const std::uint8_t> datagram, std::int64_t nowMs);
  std::uint64_t Conflicts() const { return conflicts_; }
  const std::string& FirstConflict() const { return first_; }

 private:
  struct Watched {
    std::unique_ptr<stbmon::StreamMonitor> monitor;
    std::uint64_t conflicts = 0;
  };
  std::deque<Watched> monitors_;
  std::uint64_t conflicts_ = 0;
  std::string first_;
};

}  // namespace sim
