#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tidewell/ChannelEntry.h"
#include "tidewell/ChannelList.h"

namespace tidewell {

// What one read of the channel list file yields: the entries read before
// the end or the first refused line, and the settings whose lines were seen
// (a missing setting keeps its previous value).
struct ChannelListRead {
  std::vector<ChannelEntry> entries;
  std::optional<std::uint32_t> sendPeriodMs;
  std::optional<std::uint8_t> version;
  std::optional<bool> orderByNumber;

  // Replaces the entries of `list` and the settings that were read.
  void ApplyTo(ChannelList& list) const;
};

}  // namespace tidewell
