#pragma once

#include <string>

#include "engine/AdStream.h"
#include "engine/PictureReader.h"

namespace plakor {

class CIniFile;
class StatusLineTarget;

enum class StreamBuildOutcome {
  kBuilt,             // settings read, every ad tried (some may be skipped)
  kConfigUnreadable,  // the file cannot be read: nothing built
  kNoAdCount,         // total_pic missing, empty or negative: nothing built
};

// Results of ReadPictureFile besides a section count.
constexpr int kPictureUnreadable = -1;
constexpr int kAttributesDoNotFit = -2;

// "Sending :" path " ..."
std::string SendingStatusLine(const std::string& path);

// Builds the whole section store of a run from the ad configuration file
// (`ini` already names it) and the pictures: pure apart from the reader, no
// socket. Every skipped or shortened ad is named through `status`.
StreamBuildOutcome BuildAdStream(CIniFile& ini, PictureReader& pictures, AdStream& stream,
                                 StatusLineTarget* status);

// Reads the picture of `slot` and cuts it into the ad's sections, measuring
// it on the way. Returns the number of sections, kPictureUnreadable, or
// kAttributesDoNotFit (section 0 would overflow its buffer). `scratch` is
// reused from ad to ad so the file buffer is allocated once.
int ReadPictureFile(AdSlot& slot, int adIndex, const RunSettings& settings, PictureReader& pictures,
                    PictureFile& scratch, StatusLineTarget* status);

}  // namespace plakor
