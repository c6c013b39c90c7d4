#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/AdStream.h"
#include "plakor/engine/PictureReader.h"
#include "common/platform/LineSink.h"

namespace plakor {

enum class StreamBuildOutcome {
  kBuilt,             // settings read, every ad tried (some may be skipped)
  kConfigUnreadable,  // the file cannot be read: nothing built
  kNoAdCount,         // total_pic missing, empty or negative: nothing built
  kStopped,           // the stop request came during the build: the store is cleared
};

// Results of ReadPictureFile besides a section count.
constexpr int kPictureUnreadable = -1;
constexpr int kAttributesDoNotFit = -2;

// "Sending :" path " ..."
std::string SendingStatusLine(const std::string& path);

// Builds the whole section store of a run from one reading of the ad
// configuration file and the pictures: pure apart from the reader, no
// socket. Every skipped or shortened ad, and every setting that cannot be
// used as written, is named through `status`. `stop`, when given, is
// checked between ads and between pictures.
// With `onAir` (the store on the air, never `stream` itself), an ad whose
// entry and picture bytes are those it sends shares its sections instead
// of being cut again: only what changed is built. A picture is not read
// when its file's state (PictureReader::Stamp) is the one the sections were
// cut from; else it is read and compared. The sections keep the version
// they carry: the sending thread stamps the store's (AdSections::Stamped).
StreamBuildOutcome BuildAdStream(const IniSnapshot& ini, PictureReader& pictures,
                                 AdStream& stream, platform::LineSink& status,
                                 const std::atomic<bool>* stop = nullptr,
                                 const AdStream* onAir = nullptr);

// Gives every section of a store `version` (low 5 bits) at once, its CRC
// made anew: the same bytes a build under that version gives. Only for a
// store whose sections no store on the air shares (a dump, a test); the
// engine leaves the stamping to the sending thread.
void RestampVersion(AdStream& stream, std::uint8_t version);

// Reads the picture of `slot` and cuts it into the ad's sections, measuring
// it on the way. Returns the number of sections, kPictureUnreadable, or
// kAttributesDoNotFit (section 0 would overflow its buffer). `scratch` is
// reused from ad to ad so the file buffer is allocated once. The sections
// go into `arena` while it has room. When `onAir` (that ad on the air) was
// built from the same entry and picture bytes, the slot shares its sections.
int ReadPictureFile(AdSlot& slot, int adIndex, const RunSettings& settings, PictureReader& pictures,
                    PictureFile& scratch, platform::LineSink& status,
                    const std::shared_ptr<SectionArena>& arena = nullptr, const AdSlot* onAir = nullptr);

}  // namespace plakor
