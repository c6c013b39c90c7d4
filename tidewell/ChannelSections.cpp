/*
 * Builds the channel table sections. Each entry becomes a record of a fixed 17-byte part plus its
 * name. LayOut decides which record opens each of at most six sections. BuildChannelSections then
 * writes each section's header, time descriptor and records, then its lengths and CRC.
 * ChannelsThatFit and ContentPrint use the same layout and record writer, so the count and the
 * fingerprint follow the bytes the sections carry.
 */
#include "tidewell/ChannelSections.h"

#include <algorithm>
#include <cstring>

#include "common/sink/Ipv4Address.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/LongSectionHeader.h"
#include "common/ts/Section.h"

namespace tidewell {
namespace {

constexpr std::uint16_t kTableIdExtension = 0x0001;
constexpr std::uint8_t kReservedVersionBits = 0x1;  // reserved bits 01 before version_number
constexpr std::uint8_t kTimeDescriptorTag = 0xBC;
constexpr std::uint8_t kChannelDescriptorTag = 0xBB;
constexpr std::uint16_t kReservedLengthBits = 0xF000;
constexpr std::size_t kDescriptorFixedBytes = 11;  // tag, length, address, port, name length, 0, HD
constexpr int kYearsPerCentury = 100;

std::size_t NameBytes(const ChannelEntry& entry) {
  return std::min(entry.name.size(), kMaxNameBytes);
}

std::size_t RecordBytes(const ChannelEntry& entry) { return kRecordFixedBytes + NameBytes(entry); }

// Returns 17 plus the name bytes. For a 4-byte name, bytes 4 and 5 hold 0xF00F (a descriptor of 15
// bytes), byte 7 holds 13, the name fills bytes 15 to 18, then 0 and the HD byte fill bytes 19 and
// 20, 21 bytes in all.
std::size_t WriteRecord(std::uint8_t* out, const ChannelEntry& entry) {
  const std::size_t nameBytes = NameBytes(entry);
  ts::WriteBigEndian16(out + 0, static_cast<std::uint32_t>(entry.number));
  ts::WriteBigEndian16(out + 2, static_cast<std::uint32_t>(entry.group));
  ts::WriteBigEndian16(out + 4, kReservedLengthBits | (nameBytes + kDescriptorFixedBytes));
  out[6] = kChannelDescriptorTag;
  out[7] = static_cast<std::uint8_t>(nameBytes + kDescriptorFixedBytes - 2);
  // The octets go last first: 224.1.1.5 is sent as 05 01 01 E0.
  const std::uint32_t address = sink::InetAddr(entry.address);
  std::uint8_t octets[4];
  std::memcpy(octets, &address, sizeof octets);  // network order: first octet first
  out[8] = octets[3];
  out[9] = octets[2];
  out[10] = octets[1];
  out[11] = octets[0];
  ts::WriteBigEndian16(out + 12, static_cast<std::uint32_t>(entry.port));
  out[14] = static_cast<std::uint8_t>(nameBytes);
  std::memcpy(out + 15, entry.name.data(), nameBytes);
  out[15 + nameBytes] = 0x00;
  out[16 + nameBytes] = entry.hd;
  return kRecordFixedBytes + nameBytes;
}

}  // namespace

std::uint64_t ContentPrint(std::span<const ChannelEntry> entries) {
  constexpr std::uint64_t kOffset = 14695981039346656037ull;  // FNV-1a, 64 bits
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = kOffset;
  // Names are capped, so any record fits here. The record bytes are hashed and the record count is
  // folded in last, so time and version never change the print.
  std::array<std::uint8_t, kMaxRecordBytes> record{};
  const std::size_t fit = ChannelsThatFit(entries);
  for (std::size_t i = 0; i < fit; ++i) {
    const std::size_t bytes = WriteRecord(record.data(), entries[i]);
    for (std::size_t b = 0; b < bytes; ++b) hash = (hash ^ record[b]) * kPrime;
  }
  return (hash ^ fit) * kPrime;
}

std::size_t WriteLocalTimeDescriptor(std::span<std::uint8_t, kTimeDescriptorBytes> out,
                                     const LocalTime& time) {
  out[0] = kTimeDescriptorTag;
  out[1] = kTimeDescriptorBytes - 2;
  out[2] = static_cast<std::uint8_t>(time.year % kYearsPerCentury);
  out[3] = static_cast<std::uint8_t>(time.month);
  out[4] = static_cast<std::uint8_t>(time.day);
  out[5] = static_cast<std::uint8_t>(time.hour);
  out[6] = static_cast<std::uint8_t>(time.minute);
  out[7] = static_cast<std::uint8_t>(time.second);
  return kTimeDescriptorBytes;
}

namespace {

// Where each section starts: the first entry of section s is first[s], and
// first[sections] is the number of entries sent.
struct SectionLayout {
  std::array<std::size_t, kMaxSections + 1> first{};
  std::size_t sections = 1;
  std::size_t sent = 0;
};

// Fills sections in table order: a record joins the current section while it and the CRC still fit
// in 1024 bytes, otherwise it opens the next one. With a 20-byte head and 21-byte records, 47
// records fit (20+987+4=1011), so the 48th opens the second section and first[1] is 47. An empty
// list still gives one section.
SectionLayout LayOut(std::span<const ChannelEntry> entries) {
  SectionLayout layout;
  std::size_t used = kSectionHeadBytes;
  layout.sent = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t record = RecordBytes(entries[i]);
    if (used + record + ts::kCrcBytes <= kSectionBytes) {
      used += record;
      continue;
    }
    // Once the sixth section is full, this record and every later one are left out, even shorter
    // ones, and sent is this index.
    if (layout.sections == kMaxSections) {
      layout.sent = i;
      break;
    }
    layout.first[layout.sections++] = i;
    used = kSectionHeadBytes + record;
  }
  // Closes the last section, so first[s] to first[s+1] bound every section's records.
  layout.first[layout.sections] = layout.sent;
  return layout;
}

}  // namespace

std::size_t ChannelsThatFit(std::span<const ChannelEntry> entries) { return LayOut(entries).sent; }

SectionBuild BuildChannelSections(std::span<const ChannelEntry> entries, std::uint8_t version,
                                  const LocalTime& time, SectionBuffers& buffers) {
  // Unused bytes and unused buffers are left zero.
  for (SectionBuffer& buffer : buffers) buffer.fill(0);

  // First decide where each section starts, so that every section can be
  // written once with the final last_section_number.
  const SectionLayout layout = LayOut(entries);
  const auto& first = layout.first;
  const std::size_t sections = layout.sections;
  const std::size_t sent = layout.sent;

  SectionBuild build;
  build.sectionCount = sections;
  build.channelCount = entries.size();
  build.channelsLeftOut = entries.size() - sent;
  for (std::size_t s = 0; s < sections; ++s) {
    std::uint8_t* out = buffers[s].data();
    ts::LongSectionHeader{.tableId = kChannelTableId,
                          .tableIdExtension = kTableIdExtension,
                          .reservedBits = kReservedVersionBits,
                          .version = version,
                          .sectionNumber = static_cast<std::uint8_t>(s),
                          .lastSectionNumber = static_cast<std::uint8_t>(sections - 1)}
        .WriteTo(buffers[s]);  // section_length follows once the records are in
    // Bytes 8 and 9 hold the time loop length and bytes 10 to 17 hold the descriptor, so the
    // channel loop length lands at 18 and records start at 20.
    ts::WriteBigEndian16(out + 8, kReservedLengthBits | kTimeDescriptorBytes);
    WriteLocalTimeDescriptor(
        std::span<std::uint8_t, kTimeDescriptorBytes>(out + 10, kTimeDescriptorBytes), time);
    std::size_t at = kSectionHeadBytes;
    for (std::size_t i = first[s]; i < first[s + 1]; ++i) at += WriteRecord(out + at, entries[i]);
    ts::WriteBigEndian16(out + 18, kReservedLengthBits | (at - kSectionHeadBytes));
    // The length counts from after ts::kSectionHeaderBytes to the end of the CRC appended at `at`.
    ts::WriteSectionLength(buffers[s], at + ts::kCrcBytes - ts::kSectionHeaderBytes);
    build.totalLength += ts::AppendSectionCrc(buffers[s], at);
  }
  return build;
}

}  // namespace tidewell
