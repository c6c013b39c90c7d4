#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

constexpr std::string_view kProgramVersion = "3.12";

enum class RunMode {
  kWindow,  // no mode option: the window, which this build does not have
  kHeadless,
  kDumpTs,
  kHelp,
  kVersion,
};

struct CommandLine {
  RunMode mode = RunMode::kWindow;
  std::optional<std::string> dataDir;  // default: the executable's folder
  std::string adapter = "Default";
  std::string dumpFile;
};

// Parses the arguments after the program name; nullopt with `error` set for
// a bad command line.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args,
                                            std::string& error);

// The usage text, for --help and after a bad argument.
std::string UsageText();

}  // namespace tidewell
