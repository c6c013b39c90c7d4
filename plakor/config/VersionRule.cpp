#include "plakor/config/VersionRule.h"

#include "plakor/config/AdConfigFile.h"

namespace plakor {

namespace {

// Versions ahead of the air, within half the 5-bit cycle, have not gone out
// lately; one behind it may have carried other ads, which boxes still hold.
constexpr unsigned kVersionCycle = 32;
constexpr unsigned kAheadAtMost = kVersionCycle / 2 - 1;

bool Ahead(std::uint8_t version, std::uint8_t onAir) {
  const unsigned steps = (version + kVersionCycle - onAir) % kVersionCycle;
  return steps >= 1 && steps <= kAheadAtMost;
}

}  // namespace

std::uint8_t ChooseSentVersion(const VersionFacts& facts) {
  if (!facts.last) return facts.fileVersion;
  const std::uint8_t onAir = facts.last->version;
  // A version the file held at the previous build is not the operator's new
  // one: it may be the very version the engine had to step past. Nor is one
  // behind the air: the engine may have stepped past the file's versions
  // (an edit adds 1 to the file's, not to the air's), and a version behind
  // the air may have carried other ads that boxes still hold.
  const bool fileMoved = facts.fileVersion != facts.fileVersionBefore && Ahead(facts.fileVersion, onAir);
  // The same ads need no new version unless the operator moved it ahead.
  if (facts.sameContent) return fileMoved && facts.fileVersionBefore ? facts.fileVersion : onAir;
  if (fileMoved) return facts.fileVersion;
  return static_cast<std::uint8_t>(AdConfigFile::NextAdVersion(onAir));
}

}  // namespace plakor
