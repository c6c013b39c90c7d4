#pragma once

#include <span>
#include <string>

namespace plakor {

inline constexpr const char* kVersionText = "Plakor V1.07";

// What the program was asked to do. The window build reuses this parser.
struct CommandLine {
  enum class Mode {
    kWindow,    // no mode option: the window (not in this build)
    kHeadless,  // --headless: the engine as a foreground service
    kDumpTs,    // --dump-ts FILE: one pass into a raw TS file
    kHelp,
    kVersion,
  };
  Mode mode = Mode::kWindow;
  std::string dataDir;              // empty: the executable's folder
  std::string adapter = "Default";  // the sending adapter text
  std::string dumpFile;
};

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
