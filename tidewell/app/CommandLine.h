#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/cli/SenderCommandLine.h"

namespace tidewell {

// The program's own version, the window's since its first release.
constexpr std::string_view kOwnVersion = "window V3.12";

// The senders' one command line; --adapter goes with --headless only.
using CommandLine = cli::SenderCommandLine;
using RunMode = cli::SenderCommandLine::Mode;

// Parses the arguments after the program name; nullopt with `error` set for
// a bad command line.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args,
                                            std::string& error);

// The usage text, for --help and after a bad argument.
std::string UsageText();

}  // namespace tidewell
