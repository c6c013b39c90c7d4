#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/stb-monitor/stbmon/AdAttributes.h"
#include "tools/stb-monitor/stbmon/SectionCoverage.h"

namespace stbmon {

// What has been received of one ad table (one table_id) in its current version.
struct AdTable : SectionCoverage {
  std::uint8_t tableId = 0;
  std::uint8_t version = 0;
  std::uint8_t lastAdIndex = 0;
  std::vector<std::uint32_t> sectionCrc;               // by section_number, for repeats
  std::vector<std::vector<std::uint8_t>> chunks;       // by section_number
  std::bitset<kMaxSections> chunkKept;
  std::optional<AdAttributes> attributes;
  std::uint64_t sectionsReceived = 0;  // all arrivals with a good CRC, repeats included
  std::uint64_t repeats = 0;
  std::uint32_t versionChanges = 0;
  std::optional<std::uint8_t> previousVersion;

  bool Complete() const;  // every section in, every chunk kept
  // The picture: chunks in section_number order; empty unless Complete().
  std::vector<std::uint8_t> Picture() const;
  std::size_t KeptBytes() const;
};

}  // namespace stbmon
