#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ts {

constexpr std::size_t kSectionHeaderBytes = 3;      // table_id + flags/section_length
constexpr std::size_t kLongHeaderBytes = 8;         // up to and including last_section_number
constexpr std::size_t kMaxSectionLength = 0x0FFF;   // 12-bit section_length field
constexpr std::uint8_t kVersionMask = 0x1F;         // version_number is 5 bits
constexpr std::size_t kVersionByteOffset = 5;       // reserved bits, version_number, current_next

// Total byte length of a section as its header states it: section_length + 3.
// Returns 0 when fewer than three bytes are given.
constexpr std::size_t SectionTotalLength(std::span<const std::uint8_t> section) {
  if (section.size() < kSectionHeaderBytes) return 0;
  return static_cast<std::size_t>(section[1] & 0x0F) * 256 + section[2] + kSectionHeaderBytes;
}

// Writes bytes 1-2: 0xF0 (syntax, private, reserved bits) or'ed with the
// 12-bit section_length.
constexpr void WriteSectionLength(std::span<std::uint8_t> section, std::size_t sectionLength) {
  section[1] = static_cast<std::uint8_t>(0xF0 | ((sectionLength >> 8) & 0x0F));
  section[2] = static_cast<std::uint8_t>(sectionLength & 0xFF);
}

constexpr void WriteBigEndian16(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
}

constexpr void WriteBigEndian32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

constexpr std::uint16_t ReadBigEndian16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>((in[0] << 8) | in[1]);
}

constexpr std::uint32_t ReadBigEndian32(const std::uint8_t* in) {
  return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) |
         (std::uint32_t{in[2]} << 8) | in[3];
}

}  // namespace ts
