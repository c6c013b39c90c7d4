#pragma once

#include <string>

#include "tools/stb-monitor/stbmon/Fault.h"

namespace stbmon {

// A rule broken inside one section, found by a table parser; the decoder
// adds where it was seen.
struct SectionProblem {
  FaultKind kind;
  std::string message;
};

}  // namespace stbmon
