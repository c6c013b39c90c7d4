#include "plakor/engine/StreamBuilder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <memory>
#include <cstdio>
#include <optional>

#include "plakor/config/AdConfigFile.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/CIniFile.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/config/IniText.h"
#include "plakor/engine/SectionArena.h"
#include "plakor/config/AdWireReading.h"
#include "plakor/engine/SendingSpeed.h"
#include "common/platform/LineSink.h"
#include "common/sink/Ipv4Address.h"
#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/LongSectionHeader.h"
#include "common/ts/SectionPacketizer.h"

namespace plakor {
namespace {

constexpr std::size_t kSectionOverheadBytes = 21;  // 14 header + 3 data element + 4 CRC
// What one ad's sections take at most in the store's arena.
constexpr std::size_t kMostSlotSectionBytes =
    static_cast<std::size_t>(kMaxSectionsPerAd) * kSectionBufferBytes + SectionArena::kBlockAlignment;
constexpr std::string_view kSendingLead = "Sending :";
constexpr std::string_view kSendingTail = " ...";
constexpr std::string_view kOversizeLead = "File :";
constexpr std::string_view kOversizeTail = "bigger than normal, please replace one!";

// A problem with a picture: a notice the operator must not miss.
void Say(platform::LineSink& status, const std::string& line) {
  status.AddNotice(line);
}

}  // namespace

std::string SendingStatusLine(const std::string& path) {
  std::string line;
  line.reserve(kSendingLead.size() + path.size() + kSendingTail.size());
  line.append(kSendingLead).append(path).append(kSendingTail);
  return line;
}

namespace {

void SayOversize(platform::LineSink& status, const std::string& path) {
  Say(status, std::string(kOversizeLead) + "'" + path + "'" + std::string(kOversizeTail));
}

// The slot on the air at `i`, when one is.
const AdSlot* SlotOnAir(const AdStream* onAir, std::size_t i) {
  if (onAir == nullptr || i >= onAir->ads.size()) return nullptr;
  const AdSlot& slot = onAir->ads[i];
  return slot.loaded && slot.sections != nullptr ? &slot : nullptr;
}

// Whether `onAir` holds the sections ad `adIndex` would be built into, the
// picture aside.
bool SameAdApartFromPicture(const AdSlot* onAir, int adIndex, const RunSettings& settings,
                            const AdAttributes& attributes) {
  return onAir != nullptr && onAir->sections->BuiltFor(adIndex, settings.adCount, attributes);
}

void ShareSections(AdSlot& slot, const AdSlot& onAir, std::optional<PictureStamp> picture) {
  slot.sections = onAir.sections;
  slot.attributes.width = onAir.sections->Origin().attributes.width;
  slot.attributes.height = onAir.sections->Origin().attributes.height;
  slot.picture = std::move(picture);
}

}  // namespace

int ReadPictureFile(AdSlot& slot, int adIndex, const RunSettings& settings, PictureReader& pictures,
                    PictureFile& scratch, platform::LineSink& status,
                    const std::shared_ptr<SectionArena>& arena, const AdSlot* onAir) {
  slot.sections.reset();
  slot.picture.reset();
  if (!pictures.ReadPicture(slot.path, kMaxPictureBytes, scratch)) {
    Say(status, "fopen file error: '" + slot.path + "' (" + scratch.problem + ")");
    return kPictureUnreadable;
  }
  if (scratch.fileBytes > kMaxPictureBytes) SayOversize(status, slot.path);

  AdAttributes& ad = slot.attributes;
  const std::span<const std::uint8_t> picture(scratch.bytes);
  // The same ad with the same picture bytes: the sections on the air are these.
  if (SameAdApartFromPicture(onAir, adIndex, settings, ad) && onAir->sections->CarriesPicture(picture)) {
    ShareSections(slot, *onAir, scratch.stamp);
    return slot.SectionCount();
  }
  PictureSize size;
  if (MeasurePictureBytes(scratch.bytes, size)) {
    ad.width = size.width;
    ad.height = size.height;
  }

  const int sections = static_cast<int>((picture.size() + kChunkBytes - 1) / kChunkBytes);
  if (sections == 0) return 0;  // empty file: announced each pass, nothing to send
  if (!FirstSectionFits(ad, adIndex, std::min(picture.size(), kChunkBytes))) {
    Say(status,
        "pic-" + std::to_string(adIndex + 1) + ": '" + slot.path +
            "' has too many channels or texts too long for its first section; the ad is not sent");
    return kAttributesDoNotFit;
  }

  const AdRunValues run{settings.adCount, settings.version};
  auto built = std::make_shared<AdSections>(
      AdSectionsOrigin{.adIndex = adIndex, .adCount = settings.adCount, .attributes = ad},
      SectionByteVector(SectionAllocator<std::uint8_t>(arena)));
  built->Reserve(kSectionOverheadBytes * static_cast<std::size_t>(sections) + picture.size() +
                     AttributeBytes(ad, adIndex == 0),
                 static_cast<std::size_t>(sections));
  std::array<std::uint8_t, kSectionBufferBytes> buffer{};
  for (int k = 0; k < sections; ++k) {
    const std::size_t offset = static_cast<std::size_t>(k) * kChunkBytes;
    const auto chunk = picture.subspan(offset, std::min(kChunkBytes, picture.size() - offset));
    const std::size_t length = BuildAdSection(ad, run, adIndex, k, sections - 1, chunk, buffer);
    built->Append(std::span<const std::uint8_t>(buffer).first(length));
  }
  slot.sections = std::move(built);
  slot.picture = scratch.stamp;
  return sections;
}

void RestampVersion(AdStream& stream, std::uint8_t version) {
  stream.settings.version = version;
  for (AdSlot& slot : stream.ads) {
    for (int k = 0; k < slot.SectionCount(); ++k) slot.sections->Stamped(k, version);
  }
}

StreamBuildOutcome BuildAdStream(const IniSnapshot& ini, PictureReader& pictures,
                                 AdStream& stream, platform::LineSink& status,
                                 const std::atomic<bool>* stop, const AdStream* onAir) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  assert(onAir != &stream);
  stream = AdStream{};
  // GetInt's -1 also stands for the value -1: ask the file itself.
  if (!ini.Readable()) return StreamBuildOutcome::kConfigUnreadable;
  const int total = ini.GetInt(adkey::kSystemSection, adkey::kTotalPic);
  if (total < 0) return StreamBuildOutcome::kNoAdCount;
  stream.settings.adCount = total;
  ReadRunSettings(ini, stream.settings, status);
  // The speed the engine can pace to, from what the file holds.
  stream.settings.rate = JudgeStoredBitrate(stream.settings.storedRate).rate;
  if (stream.settings.storedRate) {
    if (const auto line = BitrateOutOfRangeLine(*stream.settings.storedRate)) Say(status, *line);
  }

  if (total > kMaxAds) {
    Say(status, "total_pic is " + std::to_string(total) + "; only ads 1 to 255 are sent");
  }
  stream.ads.resize(static_cast<std::size_t>(std::min(total, kMaxAds)));
  std::vector<bool> present(stream.ads.size());
  for (std::size_t i = 0; i < stream.ads.size(); ++i) {
    if (stopped()) break;
    AdSlot& slot = stream.ads[i];
    present[i] = ReadAdEntry(ini, static_cast<int>(i) + 1, slot.path, slot.attributes, status);
    if (!present[i]) stream.ads[i] = AdSlot{};
  }

  // An ad whose entry and picture file are as the store on the air has them
  // takes its sections without reading the picture.
  std::vector<bool> toRead(stream.ads.size());
  std::size_t reads = 0;
  for (std::size_t i = 0; i < stream.ads.size(); ++i) {
    if (stopped()) break;
    if (!present[i]) continue;
    AdSlot& slot = stream.ads[i];
    const AdSlot* was = SlotOnAir(onAir, i);
    if (was != nullptr && was->picture &&
        SameAdApartFromPicture(was, static_cast<int>(i), stream.settings, slot.attributes) &&
        pictures.Stamp(slot.path) == was->picture) {
      ShareSections(slot, *was, was->picture);
      if (was->picture->size > kMaxPictureBytes) SayOversize(status, slot.path);
      slot.loaded = true;
      slot.statusLine = SendingStatusLine(slot.path);
      continue;
    }
    toRead[i] = true;
    ++reads;
  }

  // The sections of the ads read in one arena sized for the most they can
  // take; a read may still find the picture the air carries.
  const std::shared_ptr<SectionArena> arena = SectionArena::Make(reads * kMostSlotSectionBytes);
  PictureFile scratch;
  for (std::size_t i = 0; i < stream.ads.size(); ++i) {
    if (stopped()) break;  // the stop request stays set: the check below ends the build
    if (!toRead[i]) continue;
    AdSlot& slot = stream.ads[i];
    const int result = ReadPictureFile(slot, static_cast<int>(i), stream.settings, pictures, scratch, status,
                                       arena, SlotOnAir(onAir, i));
    slot.loaded = result >= 0;
    if (slot.loaded) slot.statusLine = SendingStatusLine(slot.path);
  }
  if (stopped()) {
    stream = AdStream{};
    return StreamBuildOutcome::kStopped;
  }
  return StreamBuildOutcome::kBuilt;
}

}  // namespace plakor
