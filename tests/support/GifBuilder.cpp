/*
 * Builds a GIF byte by byte. The constructor writes the header, the screen descriptor and a
 * four-entry global palette, and each chained call appends one block. Bytes adds the trailer to a
 * copy, so building can go on afterwards. Image data passes through LzwUncompressed, which writes
 * each pixel as its own fixed-width code, and then through SubBlocks, which splits any payload
 * into length-prefixed pieces.
 */
#include "tests/support/GifBuilder.h"

#include <algorithm>

namespace testsupport {
namespace {

// LZW with a fixed code width: a clear code before every few literals keeps
// the table from growing, so no compression logic is needed.
constexpr unsigned kMinCodeSize = 4;
constexpr unsigned kCodeWidth = kMinCodeSize + 1;
constexpr unsigned kClear = 1u << kMinCodeSize;
constexpr unsigned kEnd = kClear + 1;
// With clear at 16 and end at 17, the table starts at 18. Thirteen literals add at most 12 entries
// and reach 30, which is under the 32 codes that five bits can name.
constexpr unsigned kLiteralsPerClear = (1u << kMinCodeSize) - 3;  // stays below the width change

std::vector<std::uint8_t> LzwUncompressed(const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  unsigned count = 0;
  // Codes are packed least significant bit first. Two five-bit codes fill 10 bits, so one byte
  // goes out and 2 bits wait for the next code.
  auto put = [&](unsigned code) {
    bits |= code << count;
    count += kCodeWidth;
    while (count >= 8) {
      out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % kLiteralsPerClear == 0) put(kClear);
    put(pixels[i]);
  }
  put(kEnd);
  // Any leftover bits are flushed as a last byte padded with zeros.
  if (count > 0) out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  return out;
}

}  // namespace

GifBuilder::GifBuilder(std::uint16_t width, std::uint16_t height, std::vector<std::uint32_t> palette) {
  for (char c : std::string_view("GIF89a")) bytes_.push_back(static_cast<std::uint8_t>(c));
  Le16(width);
  Le16(height);
  // The palette is padded with black or cut so the colour count matches the size field below.
  palette.resize(4);
  bytes_.push_back(0x80 | 0x10 | 0x01);  // global table of 4 colours
  bytes_.push_back(0);                   // background colour index
  bytes_.push_back(0);                   // aspect ratio
  for (std::uint32_t rgb : palette) {
    bytes_.push_back(static_cast<std::uint8_t>(rgb >> 16));
    bytes_.push_back(static_cast<std::uint8_t>(rgb >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(rgb));
  }
}

void GifBuilder::Le16(std::uint16_t value) {
  bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void GifBuilder::SubBlocks(const std::vector<std::uint8_t>& payload) {
  for (std::size_t at = 0; at < payload.size(); at += 255) {
    // For 300 bytes this writes 255, then 45, then the zero terminator; an empty payload writes
    // only the terminator.
    const std::size_t n = std::min<std::size_t>(255, payload.size() - at);
    bytes_.push_back(static_cast<std::uint8_t>(n));
    bytes_.insert(bytes_.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                  payload.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  bytes_.push_back(0);
}

GifBuilder& GifBuilder::Loop() {
  bytes_.insert(bytes_.end(), {0x21, 0xFF, 0x0B});
  for (char c : std::string_view("NETSCAPE2.0")) bytes_.push_back(static_cast<std::uint8_t>(c));
  // This is a three-byte sub-block: 1, then a zero loop count in little-endian order, then the
  // terminator.
  bytes_.insert(bytes_.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
  return *this;
}

GifBuilder& GifBuilder::Comment(std::string_view text) {
  bytes_.insert(bytes_.end(), {0x21, 0xFE});
  SubBlocks(std::vector<std::uint8_t>(text.begin(), text.end()));
  return *this;
}

GifBuilder& GifBuilder::Control(std::uint16_t delay, std::uint8_t disposal, int transparent) {
  bytes_.insert(bytes_.end(), {0x21, 0xF9, 0x04});
  // Disposal sits in bits 2 to 4 and bit 0 marks transparency. Disposal 2 with transparent 3 gives
  // 0x09, and the index byte then holds 3.
  bytes_.push_back(static_cast<std::uint8_t>(((disposal & 0x07) << 2) | (transparent >= 0 ? 1 : 0)));
  Le16(delay);
  bytes_.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0));
  bytes_.push_back(0);
  return *this;
}

GifBuilder& GifBuilder::Image(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                              std::uint16_t height, const std::vector<std::uint8_t>& pixels) {
  bytes_.push_back(0x2C);
  Le16(left);
  Le16(top);
  Le16(width);
  Le16(height);
  bytes_.push_back(0);  // no local colour table, not interlaced
  bytes_.push_back(kMinCodeSize);
  SubBlocks(LzwUncompressed(pixels));
  return *this;
}

GifBuilder& GifBuilder::Fill(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                             std::uint16_t height, std::uint8_t index) {
  // The pixel count is computed in size_t, so the product of two 16-bit sizes cannot overflow int.
  return Image(left, top, width, height,
               std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, index));
}

GifBuilder& GifBuilder::PlainText(std::string_view text) {
  bytes_.insert(bytes_.end(), {0x21, 0x01, 0x0C});
  bytes_.insert(bytes_.end(), {0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0});  // grid and cell, colours 1 on 0
  SubBlocks(std::vector<std::uint8_t>(text.begin(), text.end()));
  return *this;
}

GifBuilder& GifBuilder::Raw(const std::vector<std::uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<std::uint8_t> GifBuilder::Bytes() const {
  std::vector<std::uint8_t> out = bytes_;
  // The trailer is appended to a copy, so Body stays without it and more blocks can still be
  // added.
  out.push_back(0x3B);
  return out;
}

}  // namespace testsupport
