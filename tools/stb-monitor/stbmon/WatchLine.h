#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace stbmon {

// The --watch lines: each says when it was written, the rate over the
// interval, the faults of the interval (not since the start), the versions
// on the air, and names a stream that has gone silent.
class WatchLine {
 public:
  // A stream is called silent once no good section came for this long (or
  // the interval, when longer).
  static constexpr double kSilentSeconds = 5.0;

  explicit WatchLine(std::size_t intervalSeconds);

  // How much the last line matters: a silent stream is an error, a fault
  // in the interval a warning (the journal's priorities follow this).
  enum class Level { kStatus, kWarning, kError };

  // The next line; `unixSeconds` is the wall clock time it is written at.
  std::string Next(const StreamMonitor& monitor, std::int64_t unixSeconds);
  Level LastLevel() const { return level_; }

 private:
  std::size_t intervalSeconds_;
  std::array<std::uint64_t, kFaultKindCount> countedBefore_{};
  std::uint64_t sectionsBefore_ = 0;
  std::uint64_t badSectionsBefore_ = 0;
  Level level_ = Level::kStatus;
};

}  // namespace stbmon
