/*
 * Fingerprints what a stream's loaded ads carry by mixing 64-bit words into an FNV-1a-style hash,
 * and loads or replaces the record of what went out through files::SentRecord in a folder under
 * kSentRecordFormat.
 */
#include "plakor/engine/SentContentRecord.h"

namespace plakor {

std::uint64_t ContentPrint(const AdStream& stream, std::uint8_t version) {
  constexpr std::uint64_t kOffset = 14695981039346656037ull;
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = kOffset;
  const auto mix = [&hash](std::uint64_t word) { hash = (hash ^ word) * kPrime; };
  for (std::size_t i = 0; i < stream.ads.size(); ++i) {
    const AdSlot& slot = stream.ads[i];
    // An unloaded slot adds nothing, while a loaded one mixes its index, so the same sections at
    // another position print differently.
    if (!slot.loaded) continue;
    mix(i);
    mix(static_cast<std::uint64_t>(slot.SectionCount()));
    if (slot.sections == nullptr) continue;
    slot.sections->ForEachCrcUnder(version, [&mix](int, std::uint64_t length, std::uint32_t crc) {
      // The length goes in the upper 32 bits and the CRC in the lower, making one word per
      // section.
      mix(length << 32 | crc);
    });
  }
  return hash;
}

std::uint64_t ContentPrint(const AdStream& stream) { return ContentPrint(stream, stream.settings.version); }

files::SentRecord::Loaded LoadSentContent(const std::string& folder) {
  return files::SentRecord(folder, kSentRecordFormat).Load();
}

files::SaveOutcome WriteSentContent(const std::string& folder, const SentContent& content) {
  return files::SentRecord(folder, kSentRecordFormat).Store(content);
}

}  // namespace plakor
