/*
 * Builds the command line both senders share by registering its options on an ArgumentParser and
 * collecting flags into locals. It then picks one mode by a fixed precedence and refuses
 * conflicting combinations. `out` is assigned only on success, so a failed parse leaves the
 * caller's value untouched. ParseSenderArguments copies argv into string_views and wraps the same
 * call in a result with an ok flag.
 */
#include "common/cli/SenderCommandLine.h"

#include <vector>

#include "common/cli/ArgumentParser.h"
#include "common/sink/Ipv4Address.h"

namespace cli {

std::string ParseSenderCommandLine(std::span<const std::string_view> arguments,
                                   SenderOptionSet optionSet, SenderCommandLine& out) {
  using Mode = SenderCommandLine::Mode;
  // Filled as a local copy so that `out` is assigned only after every check has passed.
  SenderCommandLine line;
  bool headless = false;
  bool dump = false;
  bool help = false;
  bool version = false;
  bool adapterGiven = false;

  ArgumentParser parser;
  parser.AddFlag({"--headless"}, [&] { headless = true; });
  parser.AddFlag({"--follow"}, [&] { line.follow = true; });
  parser.AddFlag({"--help", "-h"}, [&] { help = true; });
  parser.AddFlag({"--version"}, [&] { version = true; });
  parser.AddValue({"--dump-ts"}, [&](const std::string& value) {
    if (value.empty()) return std::string("needs a file name");
    line.dumpFile = value;
    dump = true;
    return std::string();
  });
  parser.AddValue({"--data-dir"}, [&](const std::string& value) {
    if (value.empty()) return std::string("needs a folder name");
    line.dataDir = value;
    return std::string();
  });
  // --verbose is registered only when the option set asks for it; for any other sender it is
  // reported as an unknown option.
  if (optionSet.verbose) parser.AddFlag({"--verbose"}, [&] { line.verbose = true; });
  parser.AddValue({"--adapter"}, [&](const std::string& value) {
    if (!sink::IsAdapterText(value)) {
      return "'" + value + "' is neither an IPv4 address nor Default";
    }
    line.adapter = value;
    adapterGiven = true;
    return std::string();
  });
  if (std::string error = parser.Parse(arguments); !error.empty()) return error;

  // Help wins over everything, then version, so "--help --headless --dump-ts x" shows help rather
  // than the conflict error.
  if (help) {
    line.mode = Mode::kHelp;
  } else if (version) {
    line.mode = Mode::kVersion;
  } else if (headless && dump) {
    return "--headless and --dump-ts exclude each other";
  } else if (dump && adapterGiven) {
    return "--adapter goes with --headless only";
  } else if (line.follow && !headless) {
    return "--follow goes with --headless only";
  } else if (headless) {
    line.mode = Mode::kHeadless;
  } else if (dump) {
    line.mode = Mode::kDumpTs;
  }
  // With no mode option the mode stays kWindow; --data-dir alone is accepted in every mode.
  out = std::move(line);
  return {};
}

SenderCommandLineResult ParseSenderArguments(std::span<const char* const> arguments, SenderOptionSet optionSet) {
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  SenderCommandLineResult result;
  result.error = ParseSenderCommandLine(args, optionSet, result.options);
  result.ok = result.error.empty();
  return result;
}

}  // namespace cli
