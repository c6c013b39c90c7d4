#pragma once

#include <span>
#include <string>

#include "common/cli/SenderCommandLine.h"

namespace plakor {

// The program's own version, the window's since its first release.
inline constexpr const char* kOwnVersion = "window V1.07";

// What the program was asked to do: the senders' one command line
// (--dump-ts writes one pass; --adapter goes with --headless only).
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
