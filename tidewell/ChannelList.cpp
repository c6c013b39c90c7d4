/*
 * Edits the entry vector by position, refusing appends past kMaxChannels and indexes past the end
 * by returning false, sorts stably by number, and steps the version within five bits.
 */
#include "tidewell/ChannelList.h"

#include <algorithm>

namespace tidewell {

bool ChannelList::Append(const ChannelEntry& entry) {
  if (entries_.size() >= kMaxChannels) return false;
  entries_.push_back(entry);
  return true;
}

bool ChannelList::Erase(std::size_t index) {
  if (index >= entries_.size()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool ChannelList::Replace(std::size_t index, const ChannelEntry& entry) {
  if (index >= entries_.size()) return false;
  entries_[index] = entry;
  return true;
}

void ChannelList::SortByNumber() {
  std::stable_sort(
      entries_.begin(), entries_.end(),
      [](const ChannelEntry& a, const ChannelEntry& b) { return a.number < b.number; });
}

void ChannelList::AdvanceVersion() {
  // Example: 31 plus 1 is 32, which the check turns into 0; a version of 255 becomes 0 through the
  // uint8 cast.
  version = static_cast<std::uint8_t>(version + 1);
  if (version >= kVersionWrap) version = 0;
}

}  // namespace tidewell
