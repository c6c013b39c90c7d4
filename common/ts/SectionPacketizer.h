#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/ts/ContinuityCounter.h"

namespace ts {

constexpr std::size_t kPacketBytes = 188;
constexpr std::uint8_t kSyncByte = 0x47;
constexpr std::uint16_t kPidMask = 0x1FFF;
constexpr std::uint8_t kStuffingByte = 0xFF;
constexpr std::size_t kFirstPayloadBytes = 183;  // after the 4-byte header and pointer_field
constexpr std::size_t kNextPayloadBytes = 184;   // after the 4-byte header

using Packet = std::array<std::uint8_t, kPacketBytes>;

// Number of TS packets a section of `sectionBytes` bytes takes.
constexpr std::size_t PacketCountForSection(std::size_t sectionBytes) {
  if (sectionBytes <= kFirstPayloadBytes) return 1;
  return 1 + (sectionBytes - kFirstPayloadBytes + kNextPayloadBytes - 1) / kNextPayloadBytes;
}

// Cuts one section into TS packets, one at a time, into caller-owned memory:
// payload_unit_start and pointer_field 0 in the first packet, 0xFF stuffing
// after the last section byte, and a packet never holds bytes of two
// sections. The section length comes from its header (bytes 1-2), clamped to
// the bytes actually given.
class SectionPacketizer {
 public:
  SectionPacketizer(std::span<const std::uint8_t> section, std::uint16_t pid,
                    ContinuityCounter& counter);

  bool Done() const { return offset_ >= length_ && !first_; }
  std::size_t PacketCount() const { return PacketCountForSection(length_); }

  // Writes the next packet into `out` and takes a continuity counter value.
  // Must not be called once Done().
  void WriteNext(std::span<std::uint8_t, kPacketBytes> out);

 private:
  const std::uint8_t* section_;
  std::size_t length_;
  std::size_t offset_ = 0;
  bool first_ = true;
  std::uint16_t pid_;
  ContinuityCounter& counter_;
};

// All packets of one section, in order.
std::vector<Packet> SplitSectionIntoPackets(std::span<const std::uint8_t> section,
                                            std::uint16_t pid, ContinuityCounter& counter);

}  // namespace ts
