/*
 * Splits one ad table section into its header fields, the attribute elements of section 0 and the
 * picture chunk of the 0x91 element, and collects every deviation as a SectionProblem rather than
 * stopping. ParseAdSection reads the long header and checks the fixed bytes through CheckHeader.
 * It then walks the tag-length-value elements after byte 13 up to the CRC, handing each
 * well-formed attribute to StoreAttribute. Order, duplicates and sizes are judged against
 * kAttributeOrder and FixedLength, and the required set is checked after the walk. The returned
 * chunk is a span into the caller's buffer, so it is valid only while that buffer is.
 */
#include "tools/stb-monitor/stbmon/AdSection.h"

#include <algorithm>
#include <array>

#include "tools/stb-monitor/stbmon/Printf.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/LongSectionHeader.h"
#include "common/ts/Section.h"

namespace stbmon {
namespace {

// Attribute tags in the order a sender writes them.
constexpr std::array<std::uint8_t, 10> kAttributeOrder = {0xB1, 0xB2, 0xA1, 0xA2, 0xA3,
                                                          0xA4, 0xA5, 0xA6, 0xA7, 0xA8};

// A tag's position in kAttributeOrder is also its index into ParseAdSection's seen array: 0xA3
// gives 4, and any tag outside the list gives -1.
int OrderOf(std::uint8_t tag) {
  const auto it = std::find(kAttributeOrder.begin(), kAttributeOrder.end(), tag);
  return it == kAttributeOrder.end() ? -1 : static_cast<int>(it - kAttributeOrder.begin());
}

// Expected value length of the fixed-size attributes; 0 for variable ones.
std::size_t FixedLength(std::uint8_t tag) {
  // 0xA3 and 0xA8 each carry two 16-bit values and 0xA7 one 32-bit value, hence 4; 0xA2 and the
  // two texts have no fixed size.
  switch (tag) {
    case 0xB1: case 0xB2: case 0xA1: case 0xA4: return 2;
    case 0xA3: case 0xA7: case 0xA8: return 4;
    default: return 0;
  }
}

void Problem(AdSection& out, FaultKind kind, std::string message) {
  out.problems.push_back({kind, std::move(message)});
}

// Requires attributes to be engaged and the length already checked by the caller, since the
// fixed-size cases read 2 or 4 bytes without looking at value.size().
void StoreAttribute(AdSection& out, std::uint8_t tag, std::span<const std::uint8_t> value) {
  AdAttributes& a = *out.attributes;
  const std::uint8_t* v = value.data();
  switch (tag) {
    case 0xB1: a.adCount = ts::ReadBigEndian16(v); break;
    case 0xB2: a.stbType = ts::ReadBigEndian16(v); break;
    case 0xA1: a.pictureType = ts::ReadBigEndian16(v); break;
    case 0xA2: {
      std::vector<std::uint16_t> positions;
      // Each channel position is a big-endian byte pair, so a 6-byte value yields three positions;
      // the i + 1 bound would leave out an odd trailing byte, but the caller rejects odd lengths
      // first.
      positions.reserve(value.size() / 2);
      for (std::size_t i = 0; i + 1 < value.size(); i += 2) positions.push_back(ts::ReadBigEndian16(v + i));
      a.channelPositions = std::move(positions);
      break;
    }
    case 0xA3: a.posX = ts::ReadBigEndian16(v); a.posY = ts::ReadBigEndian16(v + 2); break;
    case 0xA4: a.adType = ts::ReadBigEndian16(v); break;
    // Text bytes are copied as they arrived, with no decoding.
    case 0xA5: a.text1.emplace(value.begin(), value.end()); break;
    case 0xA6: a.text2.emplace(value.begin(), value.end()); break;
    case 0xA7: a.duration = ts::ReadBigEndian32(v); break;
    case 0xA8: a.width = ts::ReadBigEndian16(v); a.height = ts::ReadBigEndian16(v + 2); break;
    default: break;
  }
}

// Called only for sections long enough to reach the elements, so byte 5 and bytes 8 to 12 exist.
void CheckHeader(std::span<const std::uint8_t> s, const ts::LongSectionHeader& header,
                 AdSection& out) {
  // Byte 5 should be 0xC1 with the version in bits 1 to 5, so version 2 should read 0xC5.
  if (header.reservedBits != 0x3 || !header.currentNext) {
    Problem(out, FaultKind::kSectionHeader,
            Printf("byte 5 is 0x%02X, expected reserved bits 11 and current_next_indicator 1 "
                   "(0xC1 | version << 1)", s[5]));
  }
  if (header.tableIdExtension != 0) {
    Problem(out, FaultKind::kSectionHeader,
            Printf("table_id_extension 0x%04X, expected 0x0000", header.tableIdExtension));
  }
  // The range stops before kLastAdIndexOffset, so the bytes checked are 8 through 12 and byte 13,
  // the last ad index, is left alone.
  if (s.size() > AdSection::kLastAdIndexOffset &&
      std::any_of(s.begin() + 8, s.begin() + AdSection::kLastAdIndexOffset,
                  [](std::uint8_t b) { return b != 0; })) {
    Problem(out, FaultKind::kSectionHeader, "reserved bytes 8 to 12 are not 0x00");
  }
  if (out.sectionNumber > out.lastSectionNumber) {
    Problem(out, FaultKind::kSectionNumber,
            Printf("section_number %u beyond last_section_number %u", out.sectionNumber,
                   out.lastSectionNumber));
  }
}

}  // namespace

// Header fields are copied only when the long header could be read; otherwise they stay 0.
AdSection ParseAdSection(std::span<const std::uint8_t> s) {
  AdSection out;
  const auto header = ts::LongSectionHeader::ReadFrom(s);
  if (header) {
    out.tableId = header->tableId;
    out.version = header->version;
    out.sectionNumber = header->sectionNumber;
    out.lastSectionNumber = header->lastSectionNumber;
  }
  // A section too short for the header, the last ad index and the CRC comes back with only the
  // length problem, with no attributes and no chunk.
  if (s.size() < AdSection::kElementsOffset + ts::kCrcBytes) {
    Problem(out, FaultKind::kSectionLength,
            Printf("%zu bytes, an ad section has at least %zu", s.size(),
                   AdSection::kElementsOffset + ts::kCrcBytes));
    return out;
  }
  out.lastAdIndex = s[AdSection::kLastAdIndexOffset];
  CheckHeader(s, *header, out);
  // An engaged attributes is how the rest of this function, and its callers, tell section 0 from
  // the others.
  if (out.sectionNumber == 0) out.attributes.emplace();

  // Each element is a tag (1 byte), a big-endian length (2 bytes) and the value; end stops before
  // the CRC, so the CRC is never read as an element.
  const std::size_t end = s.size() - ts::kCrcBytes;
  std::size_t at = AdSection::kElementsOffset;
  // lastOrder holds the highest order met so far, so a single misplaced element is reported once
  // instead of every element after it.
  int lastOrder = -1;
  std::array<bool, kAttributeOrder.size()> seen{};
  while (at < end) {
    const std::uint8_t tag = s[at];
    if (at + 3 > end) {
      Problem(out, FaultKind::kAdElement,
              Printf("element 0x%02X at byte %zu: header cut off by the section end", tag, at));
      break;
    }
    const std::size_t length = ts::ReadBigEndian16(&s[at + 1]);
    // With at 14, length 100 and end 110, 14 + 3 + 100 = 117 passes end, so the element is
    // reported with 93 bytes left and the walk stops.
    if (at + 3 + length > end) {
      Problem(out, FaultKind::kAdElement,
              Printf("element 0x%02X at byte %zu: length %zu runs past the section end (%zu bytes "
                     "left)", tag, at, length, end - at - 3));
      break;
    }
    const auto value = s.subspan(at + 3, length);
    // The data element ends the walk: any bytes after it are reported as a count, not parsed as
    // elements.
    if (tag == AdSection::kDataTag) {
      out.chunk = value;
      if (at + 3 + length != end) {
        Problem(out, FaultKind::kAdElement,
                Printf("%zu bytes between the data element 0x91 and the CRC, expected none",
                       end - at - 3 - length));
      }
      break;
    }
    const int order = OrderOf(tag);
    // Outside section 0, any element other than 0x91 is reported and skipped, never stored.
    if (!out.attributes) {
      Problem(out, FaultKind::kAdElement,
              Printf("element 0x%02X at byte %zu in a section other than 0, expected the data "
                     "element 0x91", tag, at));
    } else if (order < 0) {
      Problem(out, FaultKind::kAdElement, Printf("unknown element 0x%02X at byte %zu", tag, at));
    } else if (seen[static_cast<std::size_t>(order)]) {
      Problem(out, FaultKind::kAdElement, Printf("element 0x%02X repeated at byte %zu", tag, at));
    } else {
      seen[static_cast<std::size_t>(order)] = true;
      // An out-of-order element is reported but still checked and stored: in B1, A3, A2 the A2
      // (order 3) comes after A3 (order 4), so it is reported and lastOrder stays 4.
      if (order < lastOrder) {
        Problem(out, FaultKind::kAdElement,
                Printf("element 0x%02X at byte %zu out of order", tag, at));
      }
      lastOrder = std::max(lastOrder, order);
      const std::size_t fixed = FixedLength(tag);
      // A wrongly sized element is not stored, but it stays marked as seen, so it is not reported
      // again as missing below.
      if ((fixed != 0 && length != fixed) || (tag == 0xA2 && length % 2 != 0)) {
        Problem(out, FaultKind::kAdElement,
                Printf("element 0x%02X length %zu, expected %s", tag, length,
                       fixed != 0 ? std::to_string(fixed).c_str() : "an even number"));
      } else {
        StoreAttribute(out, tag, value);
      }
    }
    at += 3 + length;
  }
  if (!out.chunk) {
    Problem(out, FaultKind::kAdElement, "no data element 0x91");
  }
  if (out.attributes) {
    // The loop starts at index 1 because 0xB1 has its own rule below; 0xA5 and 0xA6 may be absent,
    // and every other attribute is required in section 0.
    for (std::size_t i = 1; i < kAttributeOrder.size(); ++i) {
      const std::uint8_t tag = kAttributeOrder[i];
      const bool optional = tag == 0xA5 || tag == 0xA6;
      if (!seen[i] && !optional) {
        Problem(out, FaultKind::kAdElement, Printf("section 0 lacks element 0x%02X", tag));
      }
    }
    const bool hasCount = seen[0];
    // The ad count must appear in section 0 of table 0 and in no other table.
    if (out.tableId == 0 && !hasCount) {
      Problem(out, FaultKind::kAdElement, "section 0 of table 0 lacks the ad count element 0xB1");
    } else if (out.tableId != 0 && hasCount) {
      Problem(out, FaultKind::kAdElement, "ad count element 0xB1 outside table 0");
    }
    // The last ad index byte should be the ad count minus one, compared in 8 bits: a count of 3
    // expects 2, and a count of 0 wraps to 0xFFFF and is cut to 0xFF.
    if (out.attributes->adCount &&
        static_cast<std::uint8_t>(*out.attributes->adCount - 1) != out.lastAdIndex) {
      Problem(out, FaultKind::kAdElement,
              Printf("last ad index byte %u does not match the ad count %u", out.lastAdIndex,
                     static_cast<unsigned>(*out.attributes->adCount)));
    }
  }
  return out;
}

}  // namespace stbmon
