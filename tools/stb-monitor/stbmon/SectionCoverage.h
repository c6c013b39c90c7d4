/*
 * Records which section numbers of a table's current version have arrived, in a 256-bit set, and
 * lists the received or missing numbers from 0 through lastSectionNumber. Bits above that bound
 * are never read.
 */
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace stbmon {

// Which sections of a table's current version have arrived.
struct SectionCoverage {
  static constexpr std::size_t kMaxSections = 256;  // section_number is 8 bits

  std::uint8_t lastSectionNumber = 0;
  std::bitset<kMaxSections> seen;

  // An int rather than uint8_t, so a lastSectionNumber of 255 gives 256.
  int SectionCount() const { return lastSectionNumber + 1; }
  std::vector<int> SeenSections() const { return Sections(true); }
  std::vector<int> MissingSections() const { return Sections(false); }

 private:
  std::vector<int> Sections(bool received) const {
    std::vector<int> result;
    for (int s = 0; s < SectionCount(); ++s) {
      if (seen[static_cast<std::size_t>(s)] == received) result.push_back(s);
    }
    return result;
  }
};

}  // namespace stbmon
