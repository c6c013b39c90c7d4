#include "plakor/engine/VersionRule.h"

#include "plakor/config/AdConfigFile.h"

namespace plakor {

std::uint8_t ChooseSentVersion(const VersionFacts& facts) {
  if (!facts.last) return facts.fileVersion;
  const std::uint8_t onAir = facts.last->version;
  // A version the file held at the previous build is not the operator's new
  // one: it may be the very version the engine had to step past.
  const bool fileMoved = facts.fileVersion != onAir && facts.fileVersion != facts.fileVersionBefore;
  if (facts.sameContent) {
    return facts.fileVersionBefore && facts.fileVersion != *facts.fileVersionBefore ? facts.fileVersion
                                                                                    : onAir;
  }
  if (fileMoved) return facts.fileVersion;
  return static_cast<std::uint8_t>(AdConfigFile::NextAdVersion(onAir));
}

}  // namespace plakor
