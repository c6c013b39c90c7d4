#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/AdWireReading.h"
#include "plakor/engine/AdSection.h"
#include "plakor/engine/AdSections.h"
#include "plakor/engine/PictureReader.h"
#include "plakor/engine/SectionArena.h"

namespace plakor {

constexpr std::size_t kMaxPictureBytes = kChunkBytes * kMaxSectionsPerAd;  // more is cut off
// The sender's published status (files::StatusFile) beside the catalogue.
constexpr std::string_view kSenderStatusFileName = ".plakor.status";

// One ad of the run: its attributes and its ready-made sections.
struct AdSlot {
  bool loaded = false;  // picture read and cut into sections: the ad is sent
  std::string path;     // as written in the file
  AdAttributes attributes;
  std::string statusLine;  // "Sending :" path " ...", made once per run
  // The sections, sized to the picture; shared with the store on the air
  // while the ad stays as it is. Null when there are none.
  std::shared_ptr<AdSections> sections;
  // The picture file the sections were cut from, where its state tells
  // that its bytes are still those (PictureReader::Stamp); none: read it.
  std::optional<PictureStamp> picture;

  int SectionCount() const { return sections != nullptr ? sections->Count() : 0; }
  std::span<const std::uint8_t> Section(int k) const { return sections->Section(k); }
};

// The section store of a run: slot i holds ad number i + 1. A copy shares
// the sections of the original.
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
    for (const AdSlot& slot : ads) total += slot.sections != nullptr ? slot.sections->Bytes() : 0;
    return total;
  }
};

}  // namespace plakor
