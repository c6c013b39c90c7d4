#pragma once

// ContentPrint: a fingerprint of what a pass of a built store carries.

#include <cstdint>

#include "plakor/engine/AdStream.h"

namespace plakor {

// A fingerprint of what a pass carries under `version`: which ads, how many
// sections, and each section's length and CRC under that version (which
// covers every byte of it). Records written before keep their meaning: it
// is the print of the bytes a pass under `version` sends. The sections are
// not read (AdSections::CrcUnder), so a store built beside the one on the
// air is printed while the sending thread stamps the sections both share.
std::uint64_t ContentPrint(const AdStream& stream, std::uint8_t version);
// The print under the store's own version.
std::uint64_t ContentPrint(const AdStream& stream);

}  // namespace plakor
