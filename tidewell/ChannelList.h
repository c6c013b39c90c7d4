#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tidewell/ChannelEntry.h"

namespace tidewell {

constexpr std::size_t kMaxChannels = 300;
constexpr std::uint32_t kDefaultSendPeriodMs = 10;
// The send period is kept within these bounds wherever it is set: below, the
// boxes get no rest between sections; above, the air looks dead to them.
constexpr std::uint32_t kMinSendPeriodMs = 10;
constexpr std::uint32_t kMaxSendPeriodMs = 60000;

// A period as given (the file's may be negative) brought into the bounds.
constexpr std::uint32_t ClampSendPeriod(std::int64_t periodMs) {
  if (periodMs < kMinSendPeriodMs) return kMinSendPeriodMs;
  if (periodMs > kMaxSendPeriodMs) return kMaxSendPeriodMs;
  return static_cast<std::uint32_t>(periodMs);
}
constexpr std::uint8_t kVersionWrap = 32;  // the sections carry 5 version bits

// The channel table and the three settings the channel list file carries.
// Plain data; ChannelTable shares it between the window and the broadcast
// thread.
class ChannelList {
 public:
  const std::vector<ChannelEntry>& Entries() const { return entries_; }
  std::size_t Count() const { return entries_.size(); }

  // False (and no change) when the table is full.
  bool Append(const ChannelEntry& entry);
  // False (and no change) when index is not below the count.
  bool Erase(std::size_t index);
  bool Replace(std::size_t index, const ChannelEntry& entry);
  void Clear() { entries_.clear(); }
  // Ascending by program number (signed), equal numbers keep their order.
  void SortByNumber();

  // +1, and 31 wraps to 0 (a version read from the file above 31 also
  // becomes 0 at its first advance).
  void AdvanceVersion();

  std::uint32_t sendPeriodMs = kDefaultSendPeriodMs;
  std::uint8_t version = 0;
  bool orderByNumber = true;

  friend bool operator==(const ChannelList&, const ChannelList&) = default;

 private:
  std::vector<ChannelEntry> entries_;
};

}  // namespace tidewell
