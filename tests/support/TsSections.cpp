/*
 * Reads raw transport stream bytes back the way a receiver would. SectionsOf drops any trailing
 * partial packet, feeds each packet's payload to a reassembler kept per PID, and records each
 * finished section with the packets it covered. VersionOfSectionStartingIn reads headers directly
 * instead.
 */
#include "tests/support/TsSections.h"

#include <map>

#include "tools/stb-monitor/stbmon/FaultLog.h"
#include "tools/stb-monitor/stbmon/SectionReassembler.h"
#include "common/ts/SectionPacketizer.h"

namespace testsupport {
namespace {

constexpr std::size_t kMaxSectionBytes = 4096;  // the standard's bound for private sections
constexpr std::size_t kHeaderBytes = 4;

}  // namespace

std::vector<SplitSection> SectionsOf(std::span<const std::uint8_t> stream) {
  std::map<std::uint16_t, stbmon::SectionReassembler> reassemblers;
  stbmon::FaultLog faults;  // the tests check the bytes; faults are the monitor's business
  std::vector<SplitSection> sections;
  const std::size_t count = stream.size() / ts::kPacketBytes;
  for (std::size_t i = 0; i < count; ++i) {
    const auto packet = stream.subspan(i * ts::kPacketBytes, ts::kPacketBytes);
    const auto pid = static_cast<std::uint16_t>(((packet[1] & 0x1F) << 8) | packet[2]);
    auto& reassembler =
        reassemblers.try_emplace(pid, stbmon::SectionReassembler(pid, kMaxSectionBytes)).first->second;
    stbmon::PacketLocation where;
    where.packetIndex = static_cast<std::int64_t>(i);
    // The payload is taken as everything after the 4-byte header; bit 0x40 of byte 1 marks a
    // packet in which a section starts.
    const auto done =
        reassembler.Feed(packet.subspan(kHeaderBytes), (packet[1] & 0x40) != 0, where, faults);
    if (!done) continue;
    // A section that starts in packet 3 and completes in packet 8 gets firstPacket 3 and
    // packetCount 6.
    const auto first = static_cast<std::size_t>(done->start.packetIndex);
    sections.push_back(SplitSection{pid, {done->bytes.begin(), done->bytes.end()}, first, i - first + 1});
  }
  return sections;
}

std::optional<int> VersionOfSectionStartingIn(std::span<const std::uint8_t> packets) {
  constexpr std::size_t kPacket = 188;
  constexpr std::size_t kPointerField = 4;
  constexpr std::size_t kVersionByte = 5;  // in the section
  for (std::size_t at = 0; at + kPacket <= packets.size(); at += kPacket) {
    const std::span<const std::uint8_t> packet = packets.subspan(at, kPacket);
    if (packet[0] != 0x47 || (packet[1] & 0x40) == 0) continue;  // no section starts here
    // With a pointer field of 0 the section starts at byte 5 and its version byte is byte 10; 0x4D
    // there gives (0x4D >> 1) & 0x1F = 6.
    const std::size_t section = kPointerField + 1 + packet[kPointerField];
    if (section + kVersionByte >= kPacket) continue;
    return (packet[section + kVersionByte] >> 1) & 0x1F;
  }
  return std::nullopt;
}

}  // namespace testsupport
