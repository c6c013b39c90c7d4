/*
 * Reads a BMP's headers from raw bytes to report its shown size and to check that the pixel data
 * the headers describe fits within the bytes given. Both functions accept the 12-byte core header
 * or any header of at least 40 bytes. They read fields at fixed offsets after the 14-byte file
 * header, and a height stored negative for top-down rows is taken by its magnitude.
 */
#include "common/picture/BmpLayout.h"

#include <cstdlib>
#include <limits>

#include "common/picture/LittleEndian.h"

namespace picture {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;  // the old OS/2 header
constexpr std::uint32_t kInfoHeaderBytes = 40;
// Compression values whose pixel rows are stored plainly.
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

std::uint32_t Magnitude(std::uint32_t stored) {
  const auto value = static_cast<std::int32_t>(stored);
  // INT32_MIN has no positive counterpart in 32 signed bits; unsigned it does.
  return value < 0 ? 0u - stored : stored;
}

}  // namespace

std::optional<BmpExtent> ReadBmpExtent(std::span<const std::uint8_t> data) {
  // The file header and the 4-byte header size field must be present before anything else is read.
  if (data.size() < kFileHeaderBytes + 4 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  const std::uint32_t headerBytes = Le32(data, kFileHeaderBytes);
  // Sizes below 12 and between 12 and 40 are refused.
  if (headerBytes != kCoreHeaderBytes && headerBytes < kInfoHeaderBytes) return std::nullopt;
  // The whole declared header must be present, so every fixed-offset read below stays in bounds.
  if (data.size() < kFileHeaderBytes + std::size_t{headerBytes}) return std::nullopt;
  if (headerBytes == kCoreHeaderBytes) return BmpExtent{Le16(data, 18), Le16(data, 20), Le16(data, 24)};
  return BmpExtent{Magnitude(Le32(data, 18)), Magnitude(Le32(data, 22)), Le16(data, 28)};
}

bool BmpPixelsComplete(std::span<const std::uint8_t> data) {
  if (data.size() < kFileHeaderBytes + 4 || data[0] != 'B' || data[1] != 'M') return false;
  // Offset of the pixel data from the start of the file.
  const std::uint64_t pixelsAt = Le32(data, 10);
  const std::uint32_t headerBytes = Le32(data, kFileHeaderBytes);
  if (headerBytes != kCoreHeaderBytes && headerBytes < kInfoHeaderBytes) return false;
  // pixelsAt is checked against the size so that available below cannot wrap.
  if (data.size() < kFileHeaderBytes + headerBytes || pixelsAt > data.size()) return false;

  std::uint64_t width = 0, height = 0, bitsPerPixel = 0;
  std::uint32_t compression = kUncompressed;
  std::uint64_t imageBytes = 0;
  if (headerBytes == kCoreHeaderBytes) {
    width = Le16(data, 18);
    height = Le16(data, 20);
    bitsPerPixel = Le16(data, 24);
  } else {
    // llabs works in long long, so INT32_MIN gives 2147483648 without overflow.
    width = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le32(data, 18))));
    height = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(Le32(data, 22))));  // negative: top-down
    bitsPerPixel = Le16(data, 28);
    compression = Le32(data, 30);
    imageBytes = Le32(data, 34);
  }
  const std::uint64_t available = data.size() - pixelsAt;
  if (compression != kUncompressed && compression != kBitFields && compression != kAlphaBitFields)
    return imageBytes <= available;  // run-length and embedded pictures: their stated size
  // Rows are padded to 4-byte multiples: width 3 at 24 bits is 72 bits, and (72 + 31) / 32 * 4
  // gives 12 bytes.
  const std::uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
  // Refuses a row size and height whose product would wrap in 64 bits.
  if (height != 0 && rowBytes > std::numeric_limits<std::uint64_t>::max() / height) return false;
  // Only the bytes after pixelsAt count; a tail after the last row is allowed.
  return rowBytes * height <= available;
}

}  // namespace picture
