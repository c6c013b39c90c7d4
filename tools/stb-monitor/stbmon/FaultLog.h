#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/stb-monitor/stbmon/Fault.h"

namespace stbmon {

// Every fault is counted; the first kMaxKept of each severity are kept in
// full (the JSON report lists them all), so garbage input or a probe left
// running for months cannot make the log grow without bound.
class FaultLog {
 public:
  static constexpr std::size_t kMaxKept = 50000;

  void Add(Fault fault);

  std::uint64_t FaultCount() const { return faultCount_; }
  std::uint64_t WarningCount() const { return warningCount_; }
  std::uint64_t CountOf(FaultKind kind) const { return byKind_[static_cast<std::size_t>(kind)]; }
  // Kept entries of both severities, in the order they were seen.
  const std::vector<Fault>& Entries() const { return entries_; }
  bool Truncated() const { return truncated_; }

 private:
  std::vector<Fault> entries_;
  std::array<std::uint64_t, kFaultKindCount> byKind_{};
  std::uint64_t faultCount_ = 0;
  std::uint64_t warningCount_ = 0;
  std::size_t keptFaults_ = 0;
  std::size_t keptWarnings_ = 0;
  bool truncated_ = false;
};

}  // namespace stbmon
