/*
 * Cuts one section into 188-byte TS packets. The constructor fixes the length to send, and each
 * WriteNext call fills one packet and advances `offset_` through the section.
 * SplitSectionIntoPackets sizes its vector with PacketCount, then calls WriteNext once per packet.
 * Every packet takes the next value of the shared ContinuityCounter, so packets made elsewhere on
 * the same counter must not be interleaved with these.
 */
#include "common/ts/SectionPacketizer.h"

#include <algorithm>
#include <cstring>

#include "common/ts/Section.h"

namespace ts {

SectionPacketizer::SectionPacketizer(std::span<const std::uint8_t> section, std::uint16_t pid,
                                     ContinuityCounter& counter)
    : section_(section.data()),
      length_(std::min(SectionTotalLength(section), section.size())),
      pid_(pid & kPidMask),
      counter_(counter) {}

void SectionPacketizer::WriteNext(std::span<std::uint8_t, kPacketBytes> out) {
  std::uint8_t* p = out.data();
  std::memset(p, kStuffingByte, kPacketBytes);
  p[0] = kSyncByte;
  // 0x40 is payload_unit_start, set in the first packet only. `pid_` is already masked to 13 bits,
  // so its top five fill the low bits of this byte.
  p[1] = static_cast<std::uint8_t>((first_ ? 0x40 : 0x00) | (pid_ >> 8));
  p[2] = static_cast<std::uint8_t>(pid_ & 0xFF);
  p[3] = static_cast<std::uint8_t>(0x10 | counter_.Take());  // payload only

  std::size_t at = 4;
  std::size_t room = kNextPayloadBytes;
  if (first_) {
    p[at++] = 0x00;  // pointer_field: the section starts right here
    room = kFirstPayloadBytes;
    first_ = false;
  }
  // For a 400-byte section this gives 183, 184 and 33 bytes. The last packet keeps 151 stuffing
  // bytes from the memset, which matches PacketCountForSection(400) == 3.
  const std::size_t n = std::min(room, length_ - offset_);
  std::memcpy(p + at, section_ + offset_, n);
  offset_ += n;
}

std::vector<Packet> SplitSectionIntoPackets(std::span<const std::uint8_t> section,
                                            std::uint16_t pid, ContinuityCounter& counter) {
  SectionPacketizer packetizer(section, pid, counter);
  std::vector<Packet> packets(packetizer.PacketCount());
  for (Packet& packet : packets) packetizer.WriteNext(packet);
  return packets;
}

}  // namespace ts
