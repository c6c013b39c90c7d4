#pragma once

// ContentPrint: a fingerprint of what a pass of a built store carries.

#include <cstdint>

#include "plakor/engine/AdStream.h"

namespace plakor {

// A fingerprint of what a pass carries: which ads, how many sections, and
// each section's length and CRC (which covers every byte of it).
std::uint64_t ContentPrint(const AdStream& stream);

}  // namespace plakor
