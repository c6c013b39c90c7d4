#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/stb-monitor/stbmon/AdAttributes.h"
#include "tools/stb-monitor/stbmon/SectionProblem.h"

namespace stbmon {

// One ad table section taken apart. The section must be whole (its length
// as the header states, CRC included); the CRC itself is checked elsewhere.
struct AdSection {
  static constexpr std::uint8_t kDataTag = 0x91;
  static constexpr std::size_t kLastAdIndexOffset = 13;
  static constexpr std::size_t kElementsOffset = 14;
  static constexpr std::size_t kChunkBytes = 3072;  // picture bytes per full section

  std::uint8_t tableId = 0;
  std::uint8_t version = 0;
  std::uint8_t sectionNumber = 0;
  std::uint8_t lastSectionNumber = 0;
  std::uint8_t lastAdIndex = 0;
  std::optional<AdAttributes> attributes;  // section 0 only
  std::optional<std::span<const std::uint8_t>> chunk;  // the 0x91 element's value
  std::vector<SectionProblem> problems;
};

AdSection ParseAdSection(std::span<const std::uint8_t> section);

}  // namespace stbmon
