/*
 * Folds which slots are loaded, their section counts and every section's length and CRC under the
 * given version into one 64-bit hash, each word xor-ed in and then multiplied.
 */
#include "plakor/engine/ContentPrint.h"

namespace plakor {

std::uint64_t ContentPrint(const AdStream& stream, std::uint8_t version) {
  constexpr std::uint64_t kOffset = 14695981039346656037ull;
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = kOffset;
  const auto mix = [&hash](std::uint64_t word) { hash = (hash ^ word) * kPrime; };
  for (std::size_t i = 0; i < stream.ads.size(); ++i) {
    const AdSlot& slot = stream.ads[i];
    if (!slot.loaded) continue;
    // The slot's index goes in too, so the same ads in another order give another print.
    mix(i);
    mix(static_cast<std::uint64_t>(slot.SectionCount()));
    if (slot.sections == nullptr) continue;
    slot.sections->ForEachCrcUnder(version, [&mix](int, std::uint64_t length, std::uint32_t crc) {
      mix(length << 32 | crc);
    });
  }
  return hash;
}

std::uint64_t ContentPrint(const AdStream& stream) { return ContentPrint(stream, stream.settings.version); }

}  // namespace plakor
