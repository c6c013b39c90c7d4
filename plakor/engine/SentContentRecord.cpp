#include "plakor/engine/SentContentRecord.h"

#include <cinttypes>
#include <cstdio>

#include "common/files/BoundedFileReader.h"
#include "common/files/OwnFolder.h"

namespace plakor {
namespace {

constexpr std::size_t kMaxRecordBytes = 256;  // two short lines
constexpr int kMaxVersion = 31;

}  // namespace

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

std::optional<SentContent> ReadSentContent(const std::string& folder) {
  // The sender's own file: a link planted in its place is not followed.
  std::string text;
  if (!files::OwnFolder(folder).Read(kSentRecordName, kMaxRecordBytes, text).Ok()) return std::nullopt;
  int version = -1;
  std::uint64_t print = 0;
  if (std::sscanf(text.c_str(), "ad_version=%d\ncontent=%" SCNx64, &version, &print) != 2 ||
      version < 0 || version > kMaxVersion) {
    return std::nullopt;
  }
  return SentContent{static_cast<std::uint8_t>(version), print};
}

files::SaveOutcome WriteSentContent(const std::string& folder, const SentContent& content) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "ad_version=%d\ncontent=%016" PRIx64 "\n",
                              int{content.version}, content.print);
  return files::OwnFolder(folder).Save(kSentRecordName,
                                       std::string_view(text, static_cast<std::size_t>(n)), 0644);
}

}  // namespace plakor
