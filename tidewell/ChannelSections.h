#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tidewell/ChannelEntry.h"
#include "tidewell/LocalClock.h"
#include "common/ts/StreamPids.h"

namespace tidewell {

constexpr std::size_t kSectionBytes = 1024;  // one section buffer, CRC included
constexpr std::size_t kMaxSections = 6;
constexpr std::uint8_t kChannelTableId = 0x40;
constexpr std::uint16_t kChannelPid = ts::kChannelTablePid;
constexpr std::size_t kTimeDescriptorBytes = 8;
constexpr std::size_t kSectionHeadBytes = 20;  // header, time loop, channel loop length
constexpr std::size_t kRecordFixedBytes = 17;  // a channel record without its name
constexpr std::size_t kMaxRecordBytes = kRecordFixedBytes + kMaxNameBytes;

using SectionBuffer = std::array<std::uint8_t, kSectionBytes>;
using SectionBuffers = std::array<SectionBuffer, kMaxSections>;

// What one build produced.
struct SectionBuild {
  std::size_t totalLength = 0;  // bytes of all sections, CRCs included
  std::size_t sectionCount = 0;
  std::size_t channelCount = 0;     // entries in the table built from
  std::size_t channelsLeftOut = 0;  // records past the sixth full section, not sent
};

// How many of `entries`, from the first, the six sections carry.
std::size_t ChannelsThatFit(std::span<const ChannelEntry> entries);

// A fingerprint of what the sections carry for `entries` but the time and
// the version: the records of the channels that fit, byte for byte.
std::uint64_t ContentPrint(std::span<const ChannelEntry> entries);

// Writes the 8-byte local time descriptor (tag 0xBC, plain binary values)
// and returns 8.
std::size_t WriteLocalTimeDescriptor(std::span<std::uint8_t, kTimeDescriptorBytes> out,
                                     const LocalTime& time);

// Clears the six buffers and builds the channel table sections into them:
// records in table order, a section closed before it would pass 1024 bytes,
// every section with its own header and time descriptor and the same
// last_section_number. Records that find no room once the sixth section is
// full are left out (counted in channelsLeftOut); the sections stay whole.
// Names longer than 127 bytes are cut to 127.
SectionBuild BuildChannelSections(std::span<const ChannelEntry> entries, std::uint8_t version,
                                  const LocalTime& time, SectionBuffers& buffers);

}  // namespace tidewell
