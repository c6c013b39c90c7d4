#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/AdWireReading.h"
#include "plakor/engine/AdSection.h"
#include "plakor/engine/SectionArena.h"

namespace plakor {

constexpr std::size_t kMaxPictureBytes = kChunkBytes * kMaxSectionsPerAd;  // more is cut off
// The sender's published status (files::StatusFile) beside the catalogue.
constexpr std::string_view kSenderStatusFileName = ".plakor.status";

// Section bytes of a slot: in the store's arena when it was built with one.
using SectionByteVector = std::vector<std::uint8_t, SectionAllocator<std::uint8_t>>;

// One ad of the run: its attributes and its ready-made sections.
struct AdSlot {
  bool loaded = false;  // picture read and cut into sections: the ad is sent
  std::string path;     // as written in the file
  AdAttributes attributes;
  std::string statusLine;                    // "Sending :" path " ...", made once per run
  SectionByteVector sectionBytes;            // the sections back to back, sized to the picture
  std::vector<std::uint32_t> sectionStarts;  // offset of each section in sectionBytes

  int SectionCount() const { return static_cast<int>(sectionStarts.size()); }
  std::span<const std::uint8_t> Section(int k) const {
    const std::size_t begin = sectionStarts[static_cast<std::size_t>(k)];
    const std::size_t end = static_cast<std::size_t>(k) + 1 < sectionStarts.size()
                                ? sectionStarts[static_cast<std::size_t>(k) + 1]
                                : sectionBytes.size();
    return std::span<const std::uint8_t>(sectionBytes).subspan(begin, end - begin);
  }
};

// The section store of a run: slot i holds ad number i + 1.
struct AdStream {
  RunSettings settings;
  std::vector<AdSlot> ads;

  // Whether a pass would send at least one datagram.
  bool HasSections() const {
    for (const AdSlot& slot : ads) {
      if (slot.loaded && slot.SectionCount() > 0) return true;
    }
    return false;
  }
  std::size_t SectionBytes() const {
    std::size_t total = 0;
    for (const AdSlot& slot : ads) total += slot.sectionBytes.size();
    return total;
  }
};

}  // namespace plakor
