/*
 * Splits one channel table section into its header fields, a local time descriptor and channel
 * records, and collects deviations as SectionProblem entries. ParseChannelSection checks the fixed
 * header bytes, the time loop at bytes 8 to 17 and the channel loop header at bytes 18 and 19. It
 * then passes the bytes from offset 20 to the CRC to ParseRecords, which keeps every record it
 * read before the first malformed one.
 */
#include "tools/stb-monitor/stbmon/ChannelSection.h"

#include "tools/stb-monitor/stbmon/Printf.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/LongSectionHeader.h"
#include "common/ts/Section.h"

namespace stbmon {
namespace {

constexpr std::uint8_t kTimeTag = 0xBC;
constexpr std::uint8_t kTimeLength = 6;
// The time loop holds the descriptor tag, its length and six value bytes.
constexpr std::size_t kTimeLoopBytes = 8;
constexpr std::uint8_t kChannelTag = 0xBB;
// A record is program number (2), group (2), loop header (2), tag 0xBB and its length, address
// (4), port (2), name length, the name, a 0x00 byte and the HD flag: 15 + name + 2.
constexpr std::size_t kRecordFixedBytes = 17;  // a record is 17 + name length bytes

void Problem(ChannelSection& out, FaultKind kind, std::string message) {
  out.problems.push_back({kind, std::move(message)});
}

// Parses records from `records`; stops at the first malformed one.
void ParseRecords(std::span<const std::uint8_t> records, ChannelSection& out) {
  std::size_t at = 0;
  int index = 0;
  while (at < records.size()) {
    const auto rest = records.subspan(at);
    const std::uint8_t* r = rest.data();
    if (rest.size() < kRecordFixedBytes) {
      Problem(out, FaultKind::kChannelRecord,
              Printf("record %d: %zu bytes left, a record has at least %zu", index, rest.size(),
                     kRecordFixedBytes));
      return;
    }
    const std::size_t nameLength = r[14];
    const std::size_t recordBytes = kRecordFixedBytes + nameLength;
    if (recordBytes > rest.size()) {
      Problem(out, FaultKind::kChannelRecord,
              Printf("record %d: name length %zu runs past the channel loop", index, nameLength));
      return;
    }
    // The loop counts from the 0xBB tag to the HD flag, 11 + name bytes, and the descriptor counts
    // from the address on, 9 + name bytes: a 5-byte name expects F0 10 and a descriptor length of
    // 14.
    const std::size_t loopLength = ts::ReadBigEndian16(r + 4) & 0x0FFF;
    if ((r[4] & 0xF0) != 0xF0 || loopLength != nameLength + 11 || r[6] != kChannelTag ||
        r[7] != nameLength + 9) {
      Problem(out, FaultKind::kChannelRecord,
              Printf("record %d: descriptor loop %02X %02X, tag 0x%02X, length %u; expected "
                     "F%X %02X, tag 0xBB, length %zu", index, r[4], r[5], r[6], r[7],
                     static_cast<unsigned>(((nameLength + 11) >> 8) & 0x0F),
                     static_cast<unsigned>((nameLength + 11) & 0xFF), nameLength + 9));
      return;
    }
    ChannelEntry entry;
    entry.programNumber = ts::ReadBigEndian16(r);
    entry.group = ts::ReadBigEndian16(r + 2);
    entry.address = {r[11], r[10], r[9], r[8]};  // last octet first on the wire
    entry.port = ts::ReadBigEndian16(r + 12);
    entry.name.assign(r + 15, r + 15 + nameLength);
    // A bad trailer byte or HD flag is reported, but the record is still kept.
    if (r[15 + nameLength] != 0x00) {
      Problem(out, FaultKind::kChannelRecord,
              Printf("record %d: byte 0x%02X after the name, expected 0x00", index,
                     r[15 + nameLength]));
    }
    entry.hd = r[16 + nameLength];
    if (entry.hd > 1) {
      Problem(out, FaultKind::kChannelRecord,
              Printf("record %d: HD flag %u, expected 0 or 1", index, entry.hd));
    }
    out.channels.push_back(std::move(entry));
    at += recordBytes;
    ++index;
  }
}

}  // namespace

ChannelSection ParseChannelSection(std::span<const std::uint8_t> s) {
  ChannelSection out;
  // The 20 bytes of header, time loop and channel loop header, plus the CRC.
  const std::size_t minimum = ChannelSection::kRecordsOffset + ts::kCrcBytes;
  const auto header = ts::LongSectionHeader::ReadFrom(s);
  if (header) {
    out.version = header->version;
    out.sectionNumber = header->sectionNumber;
    out.lastSectionNumber = header->lastSectionNumber;
  }
  if (s.size() < minimum) {
    Problem(out, FaultKind::kSectionLength,
            Printf("%zu bytes, a channel table section has at least %zu", s.size(), minimum));
    return out;
  }
  // Byte 5 should be 0x41 with the version in bits 1 to 5, so version 3 should read 0x47.
  if (header->reservedBits != 0x1 || !header->currentNext) {
    Problem(out, FaultKind::kSectionHeader,
            Printf("byte 5 is 0x%02X, expected reserved bits 01 and current_next_indicator 1 "
                   "(0x41 | version << 1)", s[5]));
  }
  if (header->tableIdExtension != 0x0001) {
    Problem(out, FaultKind::kSectionHeader,
            Printf("table_id_extension 0x%04X, expected 0x0001", header->tableIdExtension));
  }
  if (out.sectionNumber > out.lastSectionNumber) {
    Problem(out, FaultKind::kSectionNumber,
            Printf("section_number %u beyond last_section_number %u", out.sectionNumber,
                   out.lastSectionNumber));
  }
  // last_section_number may run from 0 to 5; a larger value is reported, but parsing goes on.
  if (out.lastSectionNumber >= ChannelSection::kMaxSections) {
    Problem(out, FaultKind::kSectionNumber,
            Printf("last_section_number %u, a channel table has at most %d sections",
                   out.lastSectionNumber, ChannelSection::kMaxSections));
  }
  if (s[8] != 0xF0 || s[9] != kTimeLoopBytes) {
    Problem(out, FaultKind::kChannelRecord,
            Printf("time loop header %02X %02X, expected F0 08", s[8], s[9]));
  }
  // The six time bytes are read only when the tag and length match; otherwise time stays empty.
  if (s[10] == kTimeTag && s[11] == kTimeLength) {
    out.time = LocalTime{s[12], s[13], s[14], s[15], s[16], s[17]};
  } else {
    Problem(out, FaultKind::kChannelRecord,
            Printf("time descriptor %02X %02X, expected BC 06", s[10], s[11]));
  }
  const std::size_t end = s.size() - ts::kCrcBytes;
  const std::size_t loopLength = ts::ReadBigEndian16(&s[18]) & 0x0FFF;
  // The declared loop length must reach exactly to the CRC; a mismatch is reported, yet records
  // are still parsed over the actual bytes up to the CRC.
  if ((s[18] & 0xF0) != 0xF0 || loopLength != end - ChannelSection::kRecordsOffset) {
    Problem(out, FaultKind::kChannelRecord,
            Printf("channel loop length %zu (bytes %02X %02X), expected %zu to reach the CRC",
                   loopLength, s[18], s[19], end - ChannelSection::kRecordsOffset));
  }
  ParseRecords(s.subspan(ChannelSection::kRecordsOffset, end - ChannelSection::kRecordsOffset), out);
  return out;
}

}  // namespace stbmon
