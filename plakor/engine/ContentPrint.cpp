#include "plakor/engine/ContentPrint.h"

namespace plakor {

std::uint64_t ContentPrint(const AdStream& stream) {
  constexpr std::uint64_t kOffset = 14695981039346656037ull;
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = kOffset;
  const auto mix = [&hash](std::uint64_t word) { hash = (hash ^ word) * kPrime; };
  for (std::size_t i = 0; i < stream.ads.size(); ++i) {
    const AdSlot& slot = stream.ads[i];
    if (!slot.loaded) continue;
    mix(i);
    mix(static_cast<std::uint64_t>(slot.SectionCount()));
    for (int k = 0; k < slot.SectionCount(); ++k) {
      const auto section = slot.Section(k);
      std::uint64_t crc = 0;
      for (std::size_t b = section.size() >= 4 ? section.size() - 4 : 0; b < section.size(); ++b) {
        crc = crc << 8 | section[b];
      }
      mix(section.size() << 32 | crc);
    }
  }
  return hash;
}

}  // namespace plakor
