#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/stb-monitor/stbmon/ChannelSection.h"
#include "tools/stb-monitor/stbmon/SectionCoverage.h"

namespace stbmon {

// The channel table as last received: per section its latest copy.
struct ChannelTable : SectionCoverage {
  std::uint8_t version = 0;
  std::vector<std::vector<ChannelEntry>> sectionChannels;  // by section_number
  std::optional<LocalTime> time;                           // from the latest section
  std::uint64_t sectionsReceived = 0;
  std::uint32_t versionChanges = 0;
  std::optional<std::uint8_t> previousVersion;

  // Channels of all sections received, in section order.
  std::vector<ChannelEntry> Channels() const;
};

}  // namespace stbmon
