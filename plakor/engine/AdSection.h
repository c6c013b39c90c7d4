#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plakor/config/AdWireReading.h"
#include "plakor/config/PictureLimits.h"

namespace plakor {

constexpr std::size_t kChunkBytes = kPictureChunkBytes;  // picture bytes per section
constexpr std::size_t kSectionBufferBytes = 3572;   // largest ad section, CRC included
constexpr int kMaxAds = 255;                        // ad slots; table_id is 8 bits
constexpr int kMaxSectionsPerAd = static_cast<int>(kMaxPictureSections);

// Element tags of an ad section.
enum class AdTag : std::uint8_t {
  kAdCount = 0xB1,
  kStbType = 0xB2,
  kPicType = 0xA1,
  kChannels = 0xA2,
  kPosition = 0xA3,
  kAdType = 0xA4,
  kText1 = 0xA5,
  kText2 = 0xA6,
  kDuration = 0xA7,
  kPictureSize = 0xA8,
  kData = 0x91,
};

// Values every section of a run carries.
struct AdRunValues {
  std::int32_t adCount = 0;    // total_pic
  std::uint8_t adVersion = 0;  // low 5 bits are sent
};

// Section bytes the attribute elements of section 0 take (0xB1 included when
// `withAdCount`).
std::size_t AttributeBytes(const AdAttributes& ad, bool withAdCount);

// Whether section 0 of ad `adIndex` with a first chunk of `chunkLength` bytes
// fits the section buffer.
bool FirstSectionFits(const AdAttributes& ad, int adIndex, std::size_t chunkLength);

// Writes one complete ad section (header, attributes in section 0, data
// element, CRC) into `out`, cleared first. Returns its total length, or 0
// when it would not fit the buffer (too many channels or texts too long for
// section 0, or a chunk over kChunkBytes): nothing is ever written past it.
std::size_t BuildAdSection(const AdAttributes& ad, const AdRunValues& run, int adIndex,
                           int sectionNumber, int lastSectionNumber,
                           std::span<const std::uint8_t> chunk,
                           std::span<std::uint8_t, kSectionBufferBytes> out);

}  // namespace plakor
