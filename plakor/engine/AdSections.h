#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plakor/config/AdWireReading.h"
#include "plakor/engine/SectionArena.h"

namespace plakor {

// Section bytes of an ad: in a build's arena when it was built with one.
using SectionByteVector = std::vector<std::uint8_t, SectionAllocator<std::uint8_t>>;

// What an ad's sections were cut from, besides the picture bytes they carry.
struct AdSectionsOrigin {
  int adIndex = 0;                // table_id
  std::int32_t adCount = 0;       // total_pic: in every section, and in 0xB1
  AdAttributes attributes;        // width and height measured from the picture
};

// What the CRC of a section of `length` bytes (CRC included) gains when its
// version byte changes by `flip` (old XOR new).
std::uint32_t VersionFlipEffect(std::size_t length, std::uint8_t flip);
// The version byte's bits that `version` sets (low 5 bits, shifted in place).
std::uint8_t VersionBits(std::uint8_t version);

// The sections of one ad, back to back, built once and shared by every
// store that sends the ad as it is: a reload rebuilds only the ads that
// changed. Nothing in it changes after the build but each section's
// version byte and CRC, which the sending thread stamps with the version of
// the store it sends (Stamped); other threads read neither of them, so a
// store built beside the one on the air shares the sections without a
// copy, and the air keeps the old version until the new store takes over.
class AdSections {
 public:
  explicit AdSections(AdSectionsOrigin origin, SectionByteVector bytes = SectionByteVector());
  AdSections(const AdSections&) = delete;
  AdSections& operator=(const AdSections&) = delete;

  // While it is built: room for the sections, then each complete section
  // (CRC included) in order.
  void Reserve(std::size_t bytes, std::size_t sections);
  void Append(std::span<const std::uint8_t> section);

  const AdSectionsOrigin& Origin() const { return origin_; }
  int Count() const { return static_cast<int>(starts_.size()); }
  std::size_t Bytes() const { return bytes_.size(); }
  std::size_t Capacity() const { return bytes_.capacity(); }
  const std::uint8_t* Data() const { return bytes_.data(); }
  // Section k as last stamped: on the sending thread, or once no thread sends.
  std::span<const std::uint8_t> Section(int k) const;
  std::size_t SectionLength(int k) const;

  // Section k under `version` (low 5 bits): its version byte and CRC are
  // rewritten when they carry another. Only the thread that sends calls it.
  std::span<const std::uint8_t> Stamped(int k, std::uint8_t version);
  // The CRC section k carries under `version`, from the one it was built
  // with: the bytes are not read.
  std::uint32_t CrcUnder(int k, std::uint8_t version) const;
  // each(k, length, crc) for every section, the CRC under `version`: one
  // step per section, as most sections share a length.
  template <typename Each>
  void ForEachCrcUnder(std::uint8_t version, Each each) const;

  // Whether these are the sections of ad `adIndex` of `adCount` with
  // `attributes` (width and height aside: the picture gives them).
  bool BuiltFor(int adIndex, std::int32_t adCount, const AdAttributes& attributes) const;
  // Whether the sections carry `picture` (as much of it as a stream takes)
  // byte for byte. Reads no version byte or CRC.
  bool CarriesPicture(std::span<const std::uint8_t> picture) const;

 private:
  std::size_t End(int k) const;
  std::span<const std::uint8_t> Chunk(int k) const;

  AdSectionsOrigin origin_;
  SectionByteVector bytes_;
  std::vector<std::uint32_t> starts_;     // offset of each section
  std::vector<std::uint32_t> builtCrcs_;  // each section's CRC as built
  std::uint8_t builtVersionBits_ = 0;     // the version byte's version bits as built
};

template <typename Each>
void AdSections::ForEachCrcUnder(std::uint8_t version, Each each) const {
  const auto flip = static_cast<std::uint8_t>(VersionBits(version) ^ builtVersionBits_);
  // A section's effect depends on its length only: the last few lengths met.
  constexpr std::size_t kRemembered = 4;
  std::size_t lengths[kRemembered] = {};
  std::uint32_t effects[kRemembered] = {};
  std::size_t next = 0;
  for (int k = 0; k < Count(); ++k) {
    const std::size_t length = SectionLength(k);
    std::uint32_t effect = 0;
    if (flip != 0) {
      std::size_t r = 0;
      while (r < kRemembered && lengths[r] != length) ++r;
      if (r == kRemembered) {
        r = next;
        next = (next + 1) % kRemembered;
        lengths[r] = length;
        effects[r] = VersionFlipEffect(length, flip);
      }
      effect = effects[r];
    }
    each(k, length, builtCrcs_[static_cast<std::size_t>(k)] ^ effect);
  }
}

}  // namespace plakor
