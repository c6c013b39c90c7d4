/*
 * Counts every added fault by kind and severity, keeping each fault in full only while its
 * severity is under FaultLog::kMaxKept.
 */
#include "tools/stb-monitor/stbmon/FaultLog.h"

#include <utility>

namespace stbmon {

void FaultLog::Add(Fault fault) {
  ++byKind_[static_cast<std::size_t>(fault.kind)];
  std::size_t& kept = fault.severity == Severity::kFault ? keptFaults_ : keptWarnings_;
  ++(fault.severity == Severity::kFault ? faultCount_ : warningCount_);
  // Separate caps per severity stop a flood of warnings from crowding out faults.
  if (kept >= kMaxKept) {
    truncated_ = true;
    return;
  }
  ++kept;
  entries_.push_back(std::move(fault));
}

}  // namespace stbmon
