#pragma once

// VersionRule: the version a built content goes out under, from what went out last.

#include <cstdint>
#include <optional>

#include "common/files/SentRecord.h"

namespace plakor {

using SentContent = files::SentContent;

// What the engine knows when it picks the version a built store goes out
// under. The engine never writes adv_config.ini: the version a box sees is
// picked here, and the record in the folder remembers it.
struct VersionFacts {
  std::uint8_t fileVersion = 0;        // ad_version of the file, as sent (low 5 bits)
  std::optional<SentContent> last;     // what went out last (record, or this process)
  bool sameContent = false;            // the ads are those of `last`, whatever the version
  // The file's ad_version at this process's previous build; none after a start.
  std::optional<std::uint8_t> fileVersionBefore;
};

// The version of one build. Changed ads never go out under the version on
// the air: the file's when the operator moved it ahead of the air (within
// half the cycle), else the one after the last sent. Unchanged ads keep the
// version on the air unless the operator moved the file's ahead of it.
std::uint8_t ChooseSentVersion(const VersionFacts& facts);

}  // namespace plakor
