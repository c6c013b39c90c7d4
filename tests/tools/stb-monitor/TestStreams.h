#pragma once

// Small synthetic streams for the monitor tests, made with the ts library the
// senders use.

#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/WorkedExampleSections.h"
#include "common/ts/ContinuityCounter.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/Section.h"
#include "common/ts/SectionPacketizer.h"

namespace stbmon::test {

using Bytes = std::vector<std::uint8_t>;

// Finishes a section whose bytes end before the CRC: sets section_length, appends the CRC.
inline Bytes Seal(Bytes body) {
  ts::WriteSectionLength(body, body.size() + ts::kCrcBytes - ts::kSectionHeaderBytes);
  body.resize(body.size() + ts::kCrcBytes);
  ts::AppendSectionCrc(body, body.size() - ts::kCrcBytes);
  return body;
}

// The 45-byte channel section of the worked example (version 3, News on 224.1.1.5:5000).
inline Bytes GoldenChannelSection() {
  return Seal({0x40, 0xF0, 0x2A, 0x00, 0x01, 0x47, 0x00, 0x00, 0xF0, 0x08, 0xBC, 0x06, 0x10, 0x0B,
               0x01, 0x03, 0x11, 0x14, 0xF0, 0x15, 0x00, 0x65, 0x00, 0x01, 0xF0, 0x0F, 0xBB, 0x0D,
               0x05, 0x01, 0x01, 0xE0, 0x13, 0x88, 0x04, 0x4E, 0x65, 0x77, 0x73, 0x00, 0x00});
}

inline void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

inline void PutElement(Bytes& out, std::uint8_t tag, std::span<const std::uint8_t> value) {
  out.push_back(tag);
  Put16(out, static_cast<std::uint32_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}

// Attributes of section 0 as a sender writes them (no 0xB1, no texts).
inline Bytes PlainAttributes(std::uint16_t pictureType = 0) {
  Bytes a;
  PutElement(a, 0xB2, Bytes{0x00, 0x01});
  PutElement(a, 0xA1, Bytes{0x00, static_cast<std::uint8_t>(pictureType)});
  PutElement(a, 0xA2, Bytes{0x00, 0x07});
  PutElement(a, 0xA3, Bytes{0x00, 0x10, 0x00, 0x20});
  PutElement(a, 0xA4, Bytes{0x00, 0x04});
  PutElement(a, 0xA7, Bytes{0x00, 0x00, 0x00, 0x05});
  PutElement(a, 0xA8, Bytes{0x00, 0x40, 0x00, 0x30});
  return a;
}

// One ad section: header, `attributes` (section 0 only), the data element, CRC.
inline Bytes AdSection(std::uint8_t tableId, std::uint8_t version, std::uint8_t section,
                       std::uint8_t last, std::span<const std::uint8_t> attributes,
                       std::span<const std::uint8_t> chunk, std::uint8_t lastAdIndex = 1) {
  Bytes s = {tableId, 0xF0, 0x00, 0x00, 0x00,
             static_cast<std::uint8_t>(0xC1 | ((version & 0x1F) << 1)), section, last,
             0, 0, 0, 0, 0, lastAdIndex};
  s.insert(s.end(), attributes.begin(), attributes.end());
  PutElement(s, 0x91, chunk);
  return Seal(std::move(s));
}

// All sections of one ad table for `picture` (3072-byte chunks).
inline std::vector<Bytes> AdTableSections(std::uint8_t tableId, std::uint8_t version,
                                          std::span<const std::uint8_t> picture,
                                          std::uint16_t pictureType = 0) {
  constexpr std::size_t kChunk = 3072;
  const std::size_t count = (picture.size() + kChunk - 1) / kChunk;
  const Bytes attributes = PlainAttributes(pictureType);
  std::vector<Bytes> sections;
  for (std::size_t k = 0; k < count; ++k) {
    const auto chunk = picture.subspan(k * kChunk, std::min(kChunk, picture.size() - k * kChunk));
    sections.push_back(AdSection(tableId, version, static_cast<std::uint8_t>(k),
                                 static_cast<std::uint8_t>(count - 1),
                                 k == 0 ? std::span<const std::uint8_t>(attributes)
                                        : std::span<const std::uint8_t>(),
                                 chunk));
  }
  return sections;
}

// Packets of the sections, each section `repeats` times in a row.
inline std::vector<ts::Packet> Packets(const std::vector<Bytes>& sections, std::uint16_t pid,
                                       ts::ContinuityCounter& counter, int repeats = 1) {
  std::vector<ts::Packet> packets;
  for (const Bytes& s : sections) {
    for (int r = 0; r < repeats; ++r) {
      for (const ts::Packet& p : ts::SplitSectionIntoPackets(s, pid, counter)) packets.push_back(p);
    }
  }
  return packets;
}

// Groups packets into datagrams the way the ad sender does: up to
// `perDatagram` packets, a section start always opens a new datagram.
inline std::vector<Bytes> Datagrams(const std::vector<ts::Packet>& packets, std::size_t perDatagram = 3) {
  std::vector<Bytes> datagrams;
  for (const ts::Packet& p : packets) {
    const bool start = (p[1] & 0x40) != 0;
    if (datagrams.empty() || start || datagrams.back().size() >= perDatagram * ts::kPacketBytes) {
      datagrams.emplace_back();
    }
    datagrams.back().insert(datagrams.back().end(), p.begin(), p.end());
  }
  return datagrams;
}

inline Bytes Picture(std::size_t size, std::uint32_t seed = 1) {
  Bytes picture(size);
  for (auto& b : picture) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return picture;
}

}  // namespace stbmon::test
