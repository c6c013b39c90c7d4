#pragma once

#include <atomic>
#include <cstdint>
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
StreamBuildOutcome BuildAdStream(const IniSnapshot& ini, PictureReader& pictures,
                                 AdStream& stream, platform::LineSink& status,
                                 const std::atomic<bool>* stop = nullptr);

// Gives every section of a built store `version` (low 5 bits), its CRC
// made anew: the same bytes a build under that version gives, without
// reading the files again.
void RestampVersion(AdStream& stream, std::uint8_t version);

// Reads the picture of `slot` and cuts it into the ad's sections, measuring
// it on the way. Returns the number of sections, kPictureUnreadable, or
// kAttributesDoNotFit (section 0 would overflow its buffer). `scratch` is
// reused from ad to ad so the file buffer is allocated once.
int ReadPictureFile(AdSlot& slot, int adIndex, const RunSettings& settings, PictureReader& pictures,
                    PictureFile& scratch, platform::LineSink& status);

}  // namespace plakor
