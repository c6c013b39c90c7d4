#pragma once

#include <span>
#include <string>

#include "cli/SenderCommandLine.h"

namespace plakor {

inline constexpr const char* kVersionText = "Plakor V1.07";

// What the program was asked to do: the senders' one command line
// (--dump-ts writes one pass; --adapter has no effect there).
using CommandLine = cli::SenderCommandLine;

struct CommandLineResult {
  bool ok = false;
  CommandLine options;
  std::string error;  // what was wrong, when !ok
};

// Parses argv[1..]. Options take their value as the next argument or after "=".
CommandLineResult ParseCommandLine(std::span<const char* const> arguments);

// The usage text, several lines ending in a newline.
std::string UsageText();

}  // namespace plakor
