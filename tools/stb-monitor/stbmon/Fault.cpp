/*
 * Turns fault records into report text: FaultKindName gives each kind its JSON name, FormatSource
 * prints a sender as dotted IPv4 and port, and DescribeWhere joins whichever location fields of a
 * fault are set into one phrase, using FormatSource for the sender.
 */
#include "tools/stb-monitor/stbmon/Fault.h"

#include <array>
#include <cstdio>

namespace stbmon {

std::string_view FaultKindName(FaultKind kind) {
  // A kind's numeric value is its index here, so these names must stay in FaultKind's declaration
  // order.
  static constexpr std::array<std::string_view, kFaultKindCount> kNames = {
      "datagram_size",     "datagram_too_large", "datagram_mixes_sections",
      "sync_byte",         "transport_error",    "scrambled",
      "adaptation_field",  "continuity",         "pointer_field",
      "stuffing",          "section_length",     "section_incomplete",
      "orphan_payload",    "crc",                "section_header",
      "unexpected_pid",    "unexpected_table",   "section_number",
      "last_section_mismatch", "ad_element",     "chunk_size",
      "channel_record",    "truncated_packet",   "repeat_mismatch",
      "storage_limit",     "duplicate_packet",   "text_encoding",
      "nothing_received",  "second_sender",
  };
  const auto index = static_cast<std::size_t>(kind);
  // A value past the table, as from a cast integer, yields "unknown" instead of reading past the
  // end.
  return index < kNames.size() ? kNames[index] : "unknown";
}

std::string FormatSource(const DatagramSource& source) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u:%u", (source.address >> 24) & 0xFF,
                (source.address >> 16) & 0xFF, (source.address >> 8) & 0xFF, source.address & 0xFF,
                static_cast<unsigned>(source.port));
  return buffer;
}

std::string DescribeWhere(const Fault& fault) {
  std::string text;
  char buffer[64];
  auto add = [&text](const char* part) {
    if (!text.empty()) text += ' ';
    text += part;
  };
  // Each part prints only when its field is not -1: pid 3, section 5, packet 17 and datagram 6
  // with packet 2 in it give "PID 0x0003 section 5 packet 17 datagram 6 #2".
  if (fault.pid >= 0) {
    std::snprintf(buffer, sizeof buffer, "PID 0x%04X", static_cast<unsigned>(fault.pid));
    add(buffer);
  }
  if (fault.tableId >= 0) {
    std::snprintf(buffer, sizeof buffer, "table_id 0x%02X", static_cast<unsigned>(fault.tableId));
    add(buffer);
  }
  if (fault.sectionNumber >= 0) {
    std::snprintf(buffer, sizeof buffer, "section %d", fault.sectionNumber);
    add(buffer);
  }
  const PacketLocation& w = fault.where;
  if (w.packetIndex >= 0) {
    std::snprintf(buffer, sizeof buffer, "packet %lld", static_cast<long long>(w.packetIndex));
    add(buffer);
  }
  if (w.datagramIndex >= 0) {
    if (w.packetInDatagram >= 0) {
      std::snprintf(buffer, sizeof buffer, "datagram %lld #%d",
                    static_cast<long long>(w.datagramIndex), w.packetInDatagram);
    } else {
      std::snprintf(buffer, sizeof buffer, "datagram %lld", static_cast<long long>(w.datagramIndex));
    }
    add(buffer);
  }
  if (w.fileOffset >= 0) {
    std::snprintf(buffer, sizeof buffer, "offset %lld", static_cast<long long>(w.fileOffset));
    add(buffer);
  }
  // The sender is added only when its address or port is nonzero.
  if (w.sender.Known()) add(("from " + FormatSource(w.sender)).c_str());
  return text;
}

}  // namespace stbmon
