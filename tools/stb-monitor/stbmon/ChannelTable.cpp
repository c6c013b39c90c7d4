#include "tools/stb-monitor/stbmon/ChannelTable.h"

namespace stbmon {

// Sections not yet received hold empty lists and add nothing.
std::vector<ChannelEntry> ChannelTable::Channels() const {
  std::vector<ChannelEntry> result;
  for (const auto& section : sectionChannels) result.insert(result.end(), section.begin(), section.end());
  return result;
}

}  // namespace stbmon
