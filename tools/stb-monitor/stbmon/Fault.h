#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stbmon {

// What went wrong. Names (FaultKindName) appear in the JSON report.
enum class FaultKind {
  kDatagramSize,          // not a whole number of packets
  kDatagramTooLarge,      // more packets than a sender puts in one datagram
  kDatagramMixesSections, // a section start not first in its datagram, or two PIDs
  kSyncByte,
  kTransportError,
  kScrambled,
  kAdaptationField,       // adaptation_field_control other than 01 (payload only)
  kContinuity,
  kPointerField,
  kStuffing,              // something other than 0xFF after a section's last byte
  kSectionLength,
  kSectionIncomplete,     // a section cut short by a new start, a gap or a bad packet
  kOrphanPayload,         // payload continuing a section whose start was never seen
  kCrc,
  kSectionHeader,         // flags, reserved bits, table_id_extension, reserved bytes
  kUnexpectedPid,
  kUnexpectedTable,
  kSectionNumber,         // section_number beyond last_section_number or the table's limit
  kLastSectionMismatch,
  kAdElement,
  kChunkSize,
  kChannelRecord,
  kTruncatedPacket,       // the input ended inside a packet
  kRepeatMismatch,        // one version number carrying two contents
  kStorageLimit,          // picture bytes not kept: memory bound reached
  kDuplicatePacket,       // a repeated continuity_counter beyond the one allowed duplicate
  kTextEncoding,          // a text that does not decode in the chosen code page
  kNothingReceived,       // not a single packet came in
  kSecondSender,          // datagrams of one PID from two senders in turn
};

constexpr int kFaultKindCount = static_cast<int>(FaultKind::kSecondSender) + 1;

std::string_view FaultKindName(FaultKind kind);

enum class Severity {
  kFault,    // breaks what the boxes can rely on; --strict fails on these
  kWarning,  // worth a look, not a broken stream
};

// Who sent a datagram: IPv4 address and UDP port in host order; 0 when unknown.
struct DatagramSource {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  bool Known() const { return address != 0 || port != 0; }
  bool operator==(const DatagramSource&) const = default;
};

// "192.0.2.7:40001".
std::string FormatSource(const DatagramSource& source);

// Where in the input something was seen. Fields that do not apply stay -1.
struct PacketLocation {
  std::int64_t packetIndex = -1;       // 0-based over the whole input
  std::int64_t datagramIndex = -1;     // network input only
  int packetInDatagram = -1;           // network input only
  std::int64_t fileOffset = -1;        // file input only
  std::int64_t receivedNs = -1;        // network input: receive time, ns since the epoch
  DatagramSource sender;               // network input: who sent the datagram
  std::int64_t second = -1;            // network input: the rate meter's second it came in
};

struct Fault {
  FaultKind kind = FaultKind::kSyncByte;
  Severity severity = Severity::kFault;
  int pid = -1;
  int tableId = -1;
  int sectionNumber = -1;
  PacketLocation where;
  std::string message;  // what was found and what was expected
};

// "PID 0x0003 table 2 section 5 packet 17 (datagram 6 #2)" and the like.
std::string DescribeWhere(const Fault& fault);

}  // namespace stbmon
