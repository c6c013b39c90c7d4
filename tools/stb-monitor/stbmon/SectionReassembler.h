#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/stb-monitor/stbmon/Fault.h"
#include "tools/stb-monitor/stbmon/FaultLog.h"

namespace stbmon {

// A section put together from its packets, with the place of its first packet.
struct CompletedSection {
  std::span<const std::uint8_t> bytes;  // valid until the next call on the reassembler
  PacketLocation start;
};

// Puts the sections of one PID together from packet payloads and checks the
// framing rules around them: pointer_field 0 at a section start, a section
// length within the PID's bound, 0xFF stuffing after the last byte, no
// packet carrying bytes of two sections. Its buffer never grows beyond the
// bound given at construction.
class SectionReassembler {
 public:
  static constexpr std::size_t kMinSectionBytes = 12;  // long header + CRC

  SectionReassembler(std::uint16_t pid, std::size_t maxSectionBytes);

  // `payload` is everything after the 4-byte packet header. Returns the
  // section this packet completes, if any.
  std::optional<CompletedSection> Feed(std::span<const std::uint8_t> payload, bool unitStart,
                                       const PacketLocation& where, FaultLog& log);

  // Drops a section in progress (continuity gap, unusable packet) and says so.
  void Abort(const PacketLocation& where, const char* reason, FaultLog& log);

  bool InProgress() const { return expected_ > 0; }
  // A receiver that joins a running stream first sees the tail of a section
  // whose start went by before it listened: normal, not a fault. These say
  // whether that happened on this PID and how many packets it skipped.
  bool JoinedMidSection() const { return joinSkippedPackets_ > 0; }
  std::uint64_t JoinSkippedPackets() const { return joinSkippedPackets_; }
  // table_id and section_number of the section in progress or, until the
  // next section start, of the one last dropped (the packets that follow a
  // gap still belong to it); -1 when unknown.
  int ContextTableId() const;
  int ContextSectionNumber() const;

 private:
  std::optional<CompletedSection> Append(std::span<const std::uint8_t> bytes,
                                         const PacketLocation& where, FaultLog& log);
  void CheckStuffing(std::span<const std::uint8_t> rest, std::size_t restOffset,
                     const PacketLocation& where, FaultLog& log);
  Fault MakeFault(FaultKind kind, const PacketLocation& where) const;

  std::uint16_t pid_;
  std::size_t maxSectionBytes_;
  std::vector<std::uint8_t> buffer_;
  std::size_t expected_ = 0;  // total length of the section in progress; 0 = none
  PacketLocation start_;
  bool orphanReported_ = false;
  bool sawStart_ = false;  // a section start has come on this PID
  std::uint64_t joinSkippedPackets_ = 0;
  int droppedTableId_ = -1;
  int droppedSectionNumber_ = -1;
};

}  // namespace stbmon
