/*
 * Builds the sections of one PID from packet payloads, one call to Feed per packet. A packet with
 * payload_unit_start_indicator set checks pointer_field and section_length, then starts a new
 * section. Append copies at most the bytes still expected into buffer_, and on completion
 * CheckStuffing inspects what is left of that packet. Abort drops a section in progress and
 * remembers its table_id and section_number, so that later faults still name it until the next
 * start. orphanReported_ keeps a run of orphaned packets to a single fault.
 */
#include "tools/stb-monitor/stbmon/SectionReassembler.h"

#include <algorithm>
#include <string>

#include "tools/stb-monitor/stbmon/Printf.h"
#include "common/ts/Section.h"
#include "common/ts/SectionPacketizer.h"

namespace stbmon {

SectionReassembler::SectionReassembler(std::uint16_t pid, std::size_t maxSectionBytes)
    : pid_(pid), maxSectionBytes_(maxSectionBytes) {
  // Append never takes more than expected_ bytes, and expected_ is at most maxSectionBytes_, so
  // this one reservation is all the buffer needs.
  buffer_.reserve(maxSectionBytes_);
}

int SectionReassembler::ContextTableId() const {
  if (!InProgress()) return droppedTableId_;
  // Byte 0 of a section is table_id, and byte 6 of the long header is section_number, so a buffer
  // shorter than 7 bytes yields -1 below.
  return buffer_.empty() ? -1 : buffer_[0];
}

int SectionReassembler::ContextSectionNumber() const {
  if (!InProgress()) return droppedSectionNumber_;
  return buffer_.size() > 6 ? buffer_[6] : -1;
}

Fault SectionReassembler::MakeFault(FaultKind kind, const PacketLocation& where) const {
  Fault fault;
  fault.kind = kind;
  fault.pid = pid_;
  fault.tableId = ContextTableId();
  fault.sectionNumber = ContextSectionNumber();
  fault.where = where;
  return fault;
}

void SectionReassembler::Abort(const PacketLocation& where, const char* reason, FaultLog& log) {
  // With nothing in progress there is nothing to report, and the remembered drop context is left
  // as it is.
  if (!InProgress()) return;
  Fault fault = MakeFault(FaultKind::kSectionIncomplete, where);
  fault.message = Printf("section dropped after %zu of %zu bytes: %s (it started at packet %lld)",
                         buffer_.size(), expected_, reason,
                         static_cast<long long>(start_.packetIndex));
  log.Add(std::move(fault));
  // These must be read before expected_ is cleared; afterwards the Context getters return the
  // dropped fields instead of the buffer.
  droppedTableId_ = ContextTableId();
  droppedSectionNumber_ = ContextSectionNumber();
  orphanReported_ = true;  // the rest of the dropped section follows; this fault covers it
  expected_ = 0;
  buffer_.clear();
}

std::optional<CompletedSection> SectionReassembler::Feed(std::span<const std::uint8_t> payload,
                                                         bool unitStart,
                                                         const PacketLocation& where,
                                                         FaultLog& log) {
  if (payload.empty()) return std::nullopt;
  if (!unitStart) {
    // No start seen yet on this PID means the receiver joined mid-section, so the packet is only
    // counted.
    if (!sawStart_) {
      ++joinSkippedPackets_;
      return std::nullopt;
    }
    if (!InProgress()) {
      // Report the first of a run only: a lost section start leaves a string
      // of continuation packets behind it.
      if (!orphanReported_) {
        Fault fault = MakeFault(FaultKind::kOrphanPayload, where);
        fault.message = "payload without a section start (payload_unit_start_indicator 0 and no "
                        "section in progress)";
        log.Add(std::move(fault));
        orphanReported_ = true;
      }
      return std::nullopt;
    }
    return Append(payload, where, log);
  }

  sawStart_ = true;
  const std::size_t pointer = payload[0];
  if (pointer != 0) {
    Fault fault = MakeFault(FaultKind::kPointerField, where);
    fault.message = Printf("pointer_field %zu, expected 0 (a section starts right after it)", pointer);
    log.Add(std::move(fault));
  }
  Abort(where, "a new section started before it was complete", log);
  droppedTableId_ = droppedSectionNumber_ = -1;
  // A new run begins, so the next orphaned payload will be reported again.
  orphanReported_ = false;
  const std::size_t begin = 1 + pointer;
  // A pointer reaching past the payload leaves nothing to read; e.g. pointer 200 in a 184-byte
  // payload gives begin 201.
  if (begin >= payload.size()) return std::nullopt;
  const auto body = payload.subspan(begin);
  if (body[0] == ts::kStuffingByte) {
    Fault fault = MakeFault(FaultKind::kSectionLength, where);
    fault.message = "section start holds only stuffing (table_id 0xFF)";
    log.Add(std::move(fault));
    return std::nullopt;
  }
  const std::size_t total = ts::SectionTotalLength(body);
  if (total < kMinSectionBytes || total > maxSectionBytes_) {
    Fault fault = MakeFault(FaultKind::kSectionLength, where);
    fault.tableId = body[0];
    if (body.size() > 6) fault.sectionNumber = body[6];
    // The limits are shown as section_length, which excludes the 3 header bytes; with
    // maxSectionBytes_ 1024 the range is 9 to 1021.
    fault.message = Printf("section_length %zu, expected %zu to %zu", total < 3 ? 0 : total - 3,
                           kMinSectionBytes - 3, maxSectionBytes_ - 3);
    droppedTableId_ = fault.tableId;
    droppedSectionNumber_ = fault.sectionNumber;
    // The rejected section's table_id and section_number become the context that later faults use
    // until the next start.
    orphanReported_ = true;  // its continuation packets follow; this fault covers them
    log.Add(std::move(fault));
    return std::nullopt;
  }
  expected_ = total;
  buffer_.clear();
  start_ = where;
  return Append(body, where, log);
}

std::optional<CompletedSection> SectionReassembler::Append(std::span<const std::uint8_t> bytes,
                                                           const PacketLocation& where,
                                                           FaultLog& log) {
  // The copy is capped at what the section still needs; any bytes beyond that stay in `bytes` for
  // the stuffing check.
  const std::size_t take = std::min(bytes.size(), expected_ - buffer_.size());
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
  if (buffer_.size() < expected_) return std::nullopt;
  // The section is whole; what is left of the packet must be stuffing.
  const std::size_t payloadOffset = ts::kPacketBytes - bytes.size();  // where `bytes` begins in the packet
  CheckStuffing(bytes.subspan(take), payloadOffset + take, where, log);
  expected_ = 0;
  // A finished section clears the drop context, so later faults carry no stale table_id.
  droppedTableId_ = droppedSectionNumber_ = -1;
  // The span points into buffer_, which the next section start clears and refills.
  return CompletedSection{std::span<const std::uint8_t>(buffer_), start_};
}

void SectionReassembler::CheckStuffing(std::span<const std::uint8_t> rest, std::size_t restOffset,
                                       const PacketLocation& where, FaultLog& log) {
  const auto bad = std::find_if(rest.begin(), rest.end(),
                                [](std::uint8_t b) { return b != ts::kStuffingByte; });
  if (bad == rest.end()) return;
  Fault fault;
  fault.kind = FaultKind::kStuffing;
  fault.pid = pid_;
  // buffer_ holds a complete section of at least kMinSectionBytes, so byte 6 exists.
  fault.tableId = buffer_[0];
  fault.sectionNumber = buffer_[6];
  fault.where = where;
  const auto at = restOffset + static_cast<std::size_t>(bad - rest.begin());
  fault.message = Printf(
      "byte 0x%02X at packet offset %zu after the section's last byte, expected 0xFF stuffing "
      "(a packet must not carry bytes of two sections)",
      static_cast<unsigned>(*bad), at);
  log.Add(std::move(fault));
}

}  // namespace stbmon
