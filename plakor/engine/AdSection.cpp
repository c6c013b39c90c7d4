/*
 * Builds one ad section in a fixed buffer. The section is a 14-byte header, then the attribute
 * elements (section 0 only), then one data element holding the picture chunk, then the CRC.
 * ElementWriter writes each element as a tag, a 16-bit big-endian length and the value.
 * AttributeBytes predicts the attribute size without writing anything, so the size can be checked
 * before any byte is written. That prediction must match WriteAttributes element for element.
 */
#include "plakor/engine/AdSection.h"

#include <algorithm>
#include <cstring>

#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/LongSectionHeader.h"
#include "common/ts/Section.h"

namespace plakor {
namespace {

constexpr std::size_t kAdHeaderBytes = 14;    // long header, 5 reserved bytes, last ad index
constexpr std::size_t kElementHeaderBytes = 3;  // tag + 16-bit length
constexpr std::uint8_t kReservedVersionBits = 0x3;  // reserved 11 before version_number

// Writes tag, length and value bytes; returns the position after them.
class ElementWriter {
 public:
  // The writer checks no bounds, so callers must have checked the whole section size first.
  explicit ElementWriter(std::uint8_t* at) : at_(at) {}

  void Bytes(AdTag tag, const void* value, std::size_t length) {
    Header(tag, length);
    if (length != 0) std::memcpy(at_, value, length);
    at_ += length;
  }
  void U16(AdTag tag, std::uint32_t value) {
    Header(tag, 2);
    Put16(value);
  }
  void U32(AdTag tag, std::uint32_t value) {
    Header(tag, 4);
    ts::WriteBigEndian32(at_, value);
    at_ += 4;
  }
  void Pair16(AdTag tag, std::uint32_t first, std::uint32_t second) {
    Header(tag, 4);
    Put16(first);
    Put16(second);
  }
  void U16List(AdTag tag, const std::vector<std::uint16_t>& values) {
    // Each channel takes two bytes: three channels give a length of 6 and 9 bytes in all.
    Header(tag, 2 * values.size());
    for (std::uint16_t v : values) Put16(v);
  }
  std::uint8_t* Position() const { return at_; }

 private:
  void Header(AdTag tag, std::size_t length) {
    *at_++ = static_cast<std::uint8_t>(tag);
    Put16(static_cast<std::uint32_t>(length));
  }
  void Put16(std::uint32_t value) {
    ts::WriteBigEndian16(at_, value);
    at_ += 2;
  }
  std::uint8_t* at_;
};

void WriteAttributes(ElementWriter& w, const AdAttributes& ad, const AdRunValues& run,
                     bool withAdCount) {
  // 0xB1 is written only in section 0 of ad 0.
  if (withAdCount) w.U16(AdTag::kAdCount, static_cast<std::uint32_t>(run.adCount));
  w.U16(AdTag::kStbType, static_cast<std::uint32_t>(ad.stbType));
  w.U16(AdTag::kPicType, static_cast<std::uint32_t>(ad.picType));
  w.U16List(AdTag::kChannels, ad.channelPositions);
  w.Pair16(AdTag::kPosition, static_cast<std::uint32_t>(ad.x), static_cast<std::uint32_t>(ad.y));
  w.U16(AdTag::kAdType, static_cast<std::uint32_t>(ad.advType));
  // An empty text is left out entirely. AttributeBytes counts a text only when it is not empty.
  if (!ad.text1.empty()) w.Bytes(AdTag::kText1, ad.text1.data(), ad.text1.size());
  if (!ad.text2.empty()) w.Bytes(AdTag::kText2, ad.text2.data(), ad.text2.size());
  w.U32(AdTag::kDuration, static_cast<std::uint32_t>(ad.duration));
  w.Pair16(AdTag::kPictureSize, static_cast<std::uint32_t>(ad.width),
           static_cast<std::uint32_t>(ad.height));
}

std::size_t SectionBytes(std::size_t attributeBytes, std::size_t chunkLength) {
  return kAdHeaderBytes + attributeBytes + kElementHeaderBytes + chunkLength + ts::kCrcBytes;
}

}  // namespace

std::size_t AttributeBytes(const AdAttributes& ad, bool withAdCount) {
  // The fixed elements add up as B2 5 + A1 5 + A2 header 3 + A3 7 + A4 5 + A7 7 + A8 7 = 39.
  constexpr std::size_t kFixedElements = 39;  // B2 A1 A2(empty) A3 A4 A7 A8
  constexpr std::size_t kAdCountElement = 5;
  // Example: ad 0 with two channels, text1 "Hi" and no text2 takes 39 + 4 + 5 + 5 = 53 bytes.
  std::size_t bytes = kFixedElements + 2 * ad.channelPositions.size();
  if (withAdCount) bytes += kAdCountElement;
  if (!ad.text1.empty()) bytes += kElementHeaderBytes + ad.text1.size();
  if (!ad.text2.empty()) bytes += kElementHeaderBytes + ad.text2.size();
  return bytes;
}

bool FirstSectionFits(const AdAttributes& ad, int adIndex, std::size_t chunkLength) {
  // Only ad 0's first section carries the ad count, so adIndex 0 decides withAdCount.
  return chunkLength <= kChunkBytes &&
         SectionBytes(AttributeBytes(ad, adIndex == 0), chunkLength) <= kSectionBufferBytes;
}

std::size_t BuildAdSection(const AdAttributes& ad, const AdRunValues& run, int adIndex,
                           int sectionNumber, int lastSectionNumber,
                           std::span<const std::uint8_t> chunk,
                           std::span<std::uint8_t, kSectionBufferBytes> out) {
  // Clearing the buffer leaves reserved bytes 8 to 12 at zero without writing them.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  const bool first = sectionNumber == 0;
  const bool withAdCount = first && adIndex == 0;
  const std::size_t attributeBytes = first ? AttributeBytes(ad, withAdCount) : 0;
  // The size is checked before anything is written. With a full 3072-byte chunk, 14 + 3 + 3072 + 4
  // = 3093 bytes are taken, which leaves 479 of the 3572 for attributes.
  if (chunk.size() > kChunkBytes ||
      SectionBytes(attributeBytes, chunk.size()) > kSectionBufferBytes) {
    return 0;
  }

  std::uint8_t* p = out.data();
  // table_id carries the ad's index, so each ad is its own table.
  ts::LongSectionHeader{.tableId = static_cast<std::uint8_t>(adIndex),
                        .tableIdExtension = 0x0000,
                        .reservedBits = kReservedVersionBits,
                        .version = static_cast<std::uint8_t>(run.adVersion),
                        .sectionNumber = static_cast<std::uint8_t>(sectionNumber),
                        .lastSectionNumber = static_cast<std::uint8_t>(lastSectionNumber)}
      .WriteTo(out);  // section_length follows once the elements are in
  // bytes 8-12 reserved, already zero
  p[13] = static_cast<std::uint8_t>(run.adCount - 1);

  // Elements start right after the 14-byte header. Byte 13 holds adCount - 1.
  ElementWriter w(p + kAdHeaderBytes);
  if (first) WriteAttributes(w, ad, run, withAdCount);
  w.Bytes(AdTag::kData, chunk.data(), chunk.size());

  const std::size_t end = static_cast<std::size_t>(w.Position() - p);
  // The section is end + 4 bytes with the CRC. Less the 3 bytes up to and including the length
  // field, that gives end + 1.
  ts::WriteSectionLength(out, end + 1);  // bytes after offset 2, CRC included
  return ts::AppendSectionCrc(out, end);
}

}  // namespace plakor
