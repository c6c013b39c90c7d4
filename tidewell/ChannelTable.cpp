#include "tidewell/ChannelTable.h"

#include "common/ts/Section.h"

namespace tidewell {

ChannelList ChannelTable::Snapshot() const {
  std::lock_guard lock(mutex_);
  return list_;
}

std::uint32_t ChannelTable::SendPeriodMs() const {
  std::lock_guard lock(mutex_);
  return ClampSendPeriod(list_.sendPeriodMs);
}

void ChannelTable::SetLastSent(std::optional<files::SentContent> sent) {
  std::lock_guard lock(mutex_);
  lastSent_ = sent;
}

std::optional<files::SentContent> ChannelTable::LastSent() const {
  std::lock_guard lock(mutex_);
  return lastSent_;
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
  files::SentContent now{static_cast<std::uint8_t>(list_.version & ts::kVersionMask),
                         ContentPrint(list_.Entries())};
  // Twice at most: a version above 31 first wraps to 0.
  for (int step = 0; step < 2 && files::ChangedUnderSameVersion(lastSent_, now); ++step) {
    list_.AdvanceVersion();
    now.version = static_cast<std::uint8_t>(list_.version & ts::kVersionMask);
  }
  lastSent_ = now;
  const SectionBuild build = BuildChannelSections(list_.Entries(), list_.version, time, buffers);
  return {build, list_.version};
}

}  // namespace tidewell
