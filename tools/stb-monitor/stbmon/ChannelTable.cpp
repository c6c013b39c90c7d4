#include "stbmon/ChannelTable.h"

namespace stbmon {

std::vector<int> ChannelTable::SeenSections() const {
  std::vector<int> result;
  for (int s = 0; s < SectionCount(); ++s) {
    if (seen[static_cast<std::size_t>(s)]) result.push_back(s);
  }
  return result;
}

std::vector<int> ChannelTable::MissingSections() const {
  std::vector<int> result;
  for (int s = 0; s < SectionCount(); ++s) {
    if (!seen[static_cast<std::size_t>(s)]) result.push_back(s);
  }
  return result;
}

std::vector<ChannelEntry> ChannelTable::Channels() const {
  std::vector<ChannelEntry> result;
  for (const auto& section : sectionChannels) result.insert(result.end(), section.begin(), section.end());
  return result;
}

}  // namespace stbmon
