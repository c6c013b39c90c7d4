#include "plakor/engine/StreamBuilder.h"

#include <algorithm>
#include <array>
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

int ReadPictureFile(AdSlot& slot, int adIndex, const RunSettings& settings, PictureReader& pictures,
                    PictureFile& scratch, platform::LineSink& status) {
  slot.sectionBytes = SectionByteVector(slot.sectionBytes.get_allocator());  // keeps its arena
  slot.sectionStarts = {};
  if (!pictures.ReadPicture(slot.path, kMaxPictureBytes, scratch)) {
    Say(status, "fopen file error: '" + slot.path + "' (" + scratch.problem + ")");
    return kPictureUnreadable;
  }
  if (scratch.fileBytes > kMaxPictureBytes) {
    Say(status, std::string(kOversizeLead) + "'" + slot.path + "'" + std::string(kOversizeTail));
  }

  AdAttributes& ad = slot.attributes;
  PictureSize size;
  if (MeasurePictureBytes(scratch.bytes, size)) {
    ad.width = size.width;
    ad.height = size.height;
  }

  const std::span<const std::uint8_t> picture(scratch.bytes);
  const int sections = static_cast<int>((picture.size() + kChunkBytes - 1) / kChunkBytes);
  if (sections == 0) return 0;  // empty file: announced each pass, nothing to send
  if (!FirstSectionFits(ad, adIndex, std::min(picture.size(), kChunkBytes))) {
    Say(status,
        "pic-" + std::to_string(adIndex + 1) + ": '" + slot.path +
            "' has too many channels or texts too long for its first section; the ad is not sent");
    return kAttributesDoNotFit;
  }

  const AdRunValues run{settings.adCount, settings.version};
  slot.sectionBytes.reserve(kSectionOverheadBytes * static_cast<std::size_t>(sections) +
                            picture.size() + AttributeBytes(ad, adIndex == 0));
  slot.sectionStarts.reserve(static_cast<std::size_t>(sections));
  std::array<std::uint8_t, kSectionBufferBytes> buffer{};
  for (int k = 0; k < sections; ++k) {
    const std::size_t offset = static_cast<std::size_t>(k) * kChunkBytes;
    const auto chunk = picture.subspan(offset, std::min(kChunkBytes, picture.size() - offset));
    const std::size_t length = BuildAdSection(ad, run, adIndex, k, sections - 1, chunk, buffer);
    slot.sectionStarts.push_back(static_cast<std::uint32_t>(slot.sectionBytes.size()));
    slot.sectionBytes.insert(slot.sectionBytes.end(), buffer.begin(),
                             buffer.begin() + static_cast<std::ptrdiff_t>(length));
  }
  return sections;
}

void RestampVersion(AdStream& stream, std::uint8_t version) {
  stream.settings.version = version;
  for (AdSlot& slot : stream.ads) {
    const std::span<std::uint8_t> bytes(slot.sectionBytes);
    for (int k = 0; k < slot.SectionCount(); ++k) {
      const std::span<const std::uint8_t> section = slot.Section(k);
      const std::size_t begin = static_cast<std::size_t>(section.data() - bytes.data());
      const std::span<std::uint8_t> writable = bytes.subspan(begin, section.size());
      auto header = ts::LongSectionHeader::ReadFrom(writable);
      if (!header || writable.size() < ts::kLongHeaderBytes + ts::kCrcBytes) continue;
      header->version = version;
      header->WriteTo(writable);
      ts::AppendSectionCrc(writable, writable.size() - ts::kCrcBytes);
    }
  }
}

StreamBuildOutcome BuildAdStream(const IniSnapshot& ini, PictureReader& pictures,
                                 AdStream& stream, platform::LineSink& status,
                                 const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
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

  // The sections of all ads in one arena sized for the most they can take.
  const std::shared_ptr<SectionArena> arena =
      SectionArena::Make(stream.ads.size() * kMostSlotSectionBytes);
  PictureFile scratch;
  for (std::size_t i = 0; i < stream.ads.size(); ++i) {
    if (stopped()) break;  // the stop request stays set: the check below ends the build
    if (!present[i]) continue;
    AdSlot& slot = stream.ads[i];
    slot.sectionBytes = SectionByteVector(SectionAllocator<std::uint8_t>(arena));
    const int result =
        ReadPictureFile(slot, static_cast<int>(i), stream.settings, pictures, scratch, status);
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
