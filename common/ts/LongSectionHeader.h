#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/ts/Section.h"

namespace ts {

// The first eight bytes of every long-form section, written by both senders
// and read by the monitor: table_id, the 12-bit section_length (behind the
// syntax, private and reserved bits 1111), table_id_extension, the byte of
// reserved bits, version_number and current_next_indicator, and the two
// section numbers.
struct LongSectionHeader {
  std::uint8_t tableId = 0;
  std::uint16_t sectionLength = 0;   // bytes after the length field, CRC included
  std::uint16_t tableIdExtension = 0;
  std::uint8_t reservedBits = 0x3;   // the two bits before version_number
  std::uint8_t version = 0;          // 5 bits
  bool currentNext = true;
  std::uint8_t sectionNumber = 0;
  std::uint8_t lastSectionNumber = 0;

  constexpr std::uint8_t VersionByte() const {
    return static_cast<std::uint8_t>(((reservedBits & 0x3) << 6) | ((version & kVersionMask) << 1) |
                                     (currentNext ? 1 : 0));
  }

  // Writes bytes 0 to 7 of `out` (at least kLongHeaderBytes long).
  constexpr void WriteTo(std::span<std::uint8_t> out) const {
    out[0] = tableId;
    WriteSectionLength(out, sectionLength);
    WriteBigEndian16(&out[3], tableIdExtension);
    out[5] = VersionByte();
    out[6] = sectionNumber;
    out[7] = lastSectionNumber;
  }

  // None when fewer than kLongHeaderBytes are given.
  static constexpr std::optional<LongSectionHeader> ReadFrom(std::span<const std::uint8_t> in) {
    if (in.size() < kLongHeaderBytes) return std::nullopt;
    LongSectionHeader h;
    h.tableId = in[0];
    h.sectionLength = static_cast<std::uint16_t>(((in[1] & 0x0F) << 8) | in[2]);
    h.tableIdExtension = ReadBigEndian16(&in[3]);
    h.reservedBits = static_cast<std::uint8_t>(in[5] >> 6);
    h.version = static_cast<std::uint8_t>((in[5] >> 1) & kVersionMask);
    h.currentNext = (in[5] & 0x01) != 0;
    h.sectionNumber = in[6];
    h.lastSectionNumber = in[7];
    return h;
  }
};

}  // namespace ts
