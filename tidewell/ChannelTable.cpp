#include "tidewell/ChannelTable.h"

namespace tidewell {

ChannelList ChannelTable::Snapshot() const {
  std::lock_guard lock(mutex_);
  return list_;
}

std::uint32_t ChannelTable::SendPeriodMs() const {
  std::lock_guard lock(mutex_);
  return list_.sendPeriodMs;
}

std::pair<SectionBuild, std::uint8_t> ChannelTable::BuildSections(const LocalTime& time,
                                                                  SectionBuffers& buffers) {
  std::lock_guard lock(mutex_);
  const SectionBuild build = BuildChannelSections(list_.Entries(), list_.version, time, buffers);
  if (TakeUpdateRequest()) list_.AdvanceVersion();
  return {build, list_.version};
}

}  // namespace tidewell
