#include "tidewell/ChannelTable.h"

namespace tidewell {

ChannelList ChannelTable::Snapshot() const {
  std::lock_guard lock(mutex_);
  return list_;
}

std::uint32_t ChannelTable::SendPeriodMs() const {
  std::lock_guard lock(mutex_);
  return ClampSendPeriod(list_.sendPeriodMs);
}

void ChannelTable::SetWakeLoop(std::function<void()> wake) {
  std::lock_guard lock(wakeMutex_);
  wakeLoop_ = std::move(wake);
}

void ChannelTable::WakeLoop() {
  std::lock_guard lock(wakeMutex_);
  if (wakeLoop_) wakeLoop_();
}

std::pair<SectionBuild, std::uint8_t> ChannelTable::BuildSections(const LocalTime& time,
                                                                  SectionBuffers& buffers) {
  std::lock_guard lock(mutex_);
  if (TakeUpdateRequest()) list_.AdvanceVersion();
  const SectionBuild build = BuildChannelSections(list_.Entries(), list_.version, time, buffers);
  return {build, list_.version};
}

}  // namespace tidewell
