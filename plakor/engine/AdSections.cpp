/*
 * Holds an ad's sections back to back in one vector, with each start offset and the CRC each
 * section had when built. Append records them in order during the build. A version change needs no
 * rebuild: CrcUnder predicts the CRC under another version from the built CRC and the flipped
 * version bits, and Stamped rewrites the version byte and recomputes the CRC in place. Chunk and
 * CarriesPicture recover the picture bytes by skipping the header, section 0's attributes and the
 * data element header.
 */
#include "plakor/engine/AdSections.h"

#include <algorithm>
#include <cassert>

#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/Section.h"
#include "plakor/engine/AdSection.h"

namespace plakor {
namespace {

constexpr std::size_t kVersionByte = ts::kVersionByteOffset;
constexpr int kVersionShift = 1;  // version_number sits above current_next_indicator
constexpr std::size_t kHeaderBytes = 14;       // long header, reserved bytes, last ad index
constexpr std::size_t kDataElementHeader = 3;  // 0x91 and its length

// The stored CRC is read big-endian from the last four bytes.
std::uint32_t CrcAt(std::span<const std::uint8_t> section) {
  const std::size_t at = section.size() - ts::kCrcBytes;
  return std::uint32_t{section[at]} << 24 | std::uint32_t{section[at + 1]} << 16 |
         std::uint32_t{section[at + 2]} << 8 | std::uint32_t{section[at + 3]};
}

}  // namespace

std::uint8_t VersionBits(std::uint8_t version) {
  // Only the low 5 bits survive, moved up one bit: version 33 keeps 1 and gives 0x02.
  return static_cast<std::uint8_t>((version & ts::kVersionMask) << kVersionShift);
}

std::uint32_t VersionFlipEffect(std::size_t length, std::uint8_t flip) {
  // The CRC is linear, so the change caused by one byte depends only on the flip, the byte's
  // offset and the length covered. That is why it can be computed from a zero start.
  return ts::Crc32Mpeg2AfterByteChange(0, length - ts::kCrcBytes, kVersionByte, flip);
}

AdSections::AdSections(AdSectionsOrigin origin, SectionByteVector bytes)
    : origin_(std::move(origin)), bytes_(std::move(bytes)) {
  // The allocator of the given vector is kept, but any contents are dropped.
  bytes_.clear();
}

void AdSections::Reserve(std::size_t bytes, std::size_t sections) {
  bytes_.reserve(bytes);
  starts_.reserve(sections);
  builtCrcs_.reserve(sections);
}

void AdSections::Append(std::span<const std::uint8_t> section) {
  assert(section.size() > kVersionByte + ts::kCrcBytes);
  // VersionBits of the mask gives the mask of the version bits inside the byte.
  const auto versionBits = static_cast<std::uint8_t>(section[kVersionByte] & VersionBits(ts::kVersionMask));
  // Every section shares one built version, so one flip applies to each.
  assert(starts_.empty() || versionBits == builtVersionBits_);  // one build, one version
  builtVersionBits_ = versionBits;
  starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  bytes_.insert(bytes_.end(), section.begin(), section.end());
  builtCrcs_.push_back(CrcAt(section));
}

std::size_t AdSections::End(int k) const {
  const auto next = static_cast<std::size_t>(k) + 1;
  // The last section ends where the vector ends.
  return next < starts_.size() ? starts_[next] : bytes_.size();
}

std::size_t AdSections::SectionLength(int k) const {
  return End(k) - starts_[static_cast<std::size_t>(k)];
}

std::span<const std::uint8_t> AdSections::Section(int k) const {
  return std::span<const std::uint8_t>(bytes_).subspan(starts_[static_cast<std::size_t>(k)], SectionLength(k));
}

std::uint32_t AdSections::CrcUnder(int k, std::uint8_t version) const {
  const std::uint32_t built = builtCrcs_[static_cast<std::size_t>(k)];
  const auto flip = static_cast<std::uint8_t>(VersionBits(version) ^ builtVersionBits_);
  // Example: built under version 0 and asked for version 1, the flip is 0x02, so the built CRC is
  // XORed with that flip's effect for this section's length.
  return flip == 0 ? built : built ^ VersionFlipEffect(SectionLength(k), flip);
}

std::span<const std::uint8_t> AdSections::Stamped(int k, std::uint8_t version) {
  const std::size_t begin = starts_[static_cast<std::size_t>(k)];
  const std::span<std::uint8_t> section = std::span<std::uint8_t>(bytes_).subspan(begin, SectionLength(k));
  const auto wanted =
      static_cast<std::uint8_t>((section[kVersionByte] & ~VersionBits(ts::kVersionMask)) | VersionBits(version));
  // A section already carrying the wanted bits is left untouched. Otherwise the CRC is recomputed
  // over all bytes before it.
  if (section[kVersionByte] != wanted) {
    section[kVersionByte] = wanted;
    ts::AppendSectionCrc(section, section.size() - ts::kCrcBytes);
  }
  return section;
}

bool AdSections::BuiltFor(int adIndex, std::int32_t adCount, const AdAttributes& attributes) const {
  if (origin_.adIndex != adIndex || origin_.adCount != adCount) return false;
  AdAttributes asBuilt = attributes;
  // Width and height are copied from the origin, so only the values measured from the picture are
  // ignored in the comparison.
  asBuilt.width = origin_.attributes.width;
  asBuilt.height = origin_.attributes.height;
  return asBuilt == origin_.attributes;
}

std::span<const std::uint8_t> AdSections::Chunk(int k) const {
  const std::span<const std::uint8_t> section = Section(k);
  // Attributes appear only in section 0, and with the count only for ad 0. This must follow
  // BuildAdSection's layout.
  const std::size_t attributes = k == 0 ? AttributeBytes(origin_.attributes, origin_.adIndex == 0) : 0;
  const std::size_t from = kHeaderBytes + attributes + kDataElementHeader;
  // A section too short to hold a data element yields an empty chunk.
  if (section.size() < from + ts::kCrcBytes) return {};
  return section.subspan(from, section.size() - from - ts::kCrcBytes);
}

bool AdSections::CarriesPicture(std::span<const std::uint8_t> picture) const {
  std::size_t at = 0;
  for (int k = 0; k < Count(); ++k) {
    const std::span<const std::uint8_t> chunk = Chunk(k);
    // `at` never exceeds the picture size, so the subtraction cannot wrap. A chunk that runs past
    // the picture fails the check.
    if (chunk.size() > picture.size() - at || !std::equal(chunk.begin(), chunk.end(), picture.begin() + static_cast<std::ptrdiff_t>(at))) {
      return false;
    }
    at += chunk.size();
  }
  // A stream carries at most 3072 × 255 bytes, so a larger picture counts as carried when its
  // first 783,360 bytes match.
  return at == std::min(picture.size(), kChunkBytes * static_cast<std::size_t>(kMaxSectionsPerAd));
}

}  // namespace plakor
