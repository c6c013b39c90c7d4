/*
 * Feeds every datagram to a rolling set of stream monitors and adds up the repeat-mismatch faults
 * they report. A new monitor starts once the newest has seen 16 version changes (30 minus 14), and
 * the oldest is dropped at 30. That way any two sightings within 14 changes share a monitor that
 * has not yet seen the version number wrap.
 */
#include "tests/simulation/VersionWatch.h"

namespace sim {

VersionWatch::VersionWatch() { monitors_.push_back({std::make_unique<stbmon::StreamMonitor>(), 0}); }

void VersionWatch::Feed(std::span<const std::uint8_t> datagram, std::int64_t nowMs) {
  for (Watched& watched : monitors_) {
    watched.monitor->FeedDatagram(datagram, nowMs);
    const std::uint64_t now = watched.monitor->Faults().CountOf(stbmon::FaultKind::kRepeatMismatch);
    // Each monitor keeps its own running count, so only its new faults are added to the total.
    if (now == watched.conflicts) continue;
    conflicts_ += now - watched.conflicts;
    watched.conflicts = now;
    if (!first_.empty()) continue;
    for (const stbmon::Fault& fault : watched.monitor->Faults().Entries()) {
      if (fault.kind == stbmon::FaultKind::kRepeatMismatch) first_ = fault.message;
    }
  }
  if (monitors_.back().monitor->Versions().ChangeCount() >= kSpanChanges - kOverlapChanges) {
    monitors_.push_back({std::make_unique<stbmon::StreamMonitor>(), 0});
  }
  if (monitors_.front().monitor->Versions().ChangeCount() >= kSpanChanges) monitors_.pop_front();
}

}  // namespace sim
