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
  fromRecord_ = sent.has_value();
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
  const bool requested = TakeUpdateRequest();
  const std::uint64_t print = ContentPrint(list_.Entries());
  if (!lastSent_) {
    if (requested) list_.AdvanceVersion();
  } else {
    // The version goes on from what went out last, never back to one the
    // boxes may hold with other content: the same content keeps its version
    // (unless a step was asked for in this run), another one takes the next.
    const bool same = lastSent_->print == print;
    const bool step = !same || (requested && !fromRecord_);
    list_.version = lastSent_->version;
    if (step) list_.AdvanceVersion();
  }
  fromRecord_ = false;
  lastSent_ = files::SentContent{static_cast<std::uint8_t>(list_.version & ts::kVersionMask), print};
  const SectionBuild build = BuildChannelSections(list_.Entries(), list_.version, time, buffers);
  return {build, list_.version};
}

}  // namespace tidewell
