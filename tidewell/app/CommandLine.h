#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/cli/SenderCommandLine.h"

namespace tidewell {

// The program's own version, the window's since its first release.
constexpr std::string_view kOwnVersion = "window V3.12";

// The senders' one command line; --adapter goes with --headless only.
using CommandLine = cli::SenderCommandLine;
using RunMode = cli::SenderCommandLine::Mode;

using CommandLineResult = cli::SenderCommandLineResult;

// Parses argv[1..]. Options take their value as the next argument or after "=".
CommandLineResult ParseCommandLine(std::span<const char* const> arguments);

// The usage text, for --help and after a bad argument.
std::string UsageText();

}  // namespace tidewell
