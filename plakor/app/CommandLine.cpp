#include "app/CommandLine.h"

#include <string_view>

namespace plakor {

std::string UsageText() {
  return "Usage: plakor --headless [--data-dir DIR] [--adapter ADDR|Default]\n"
         "       plakor --dump-ts FILE [--data-dir DIR]\n"
         "       plakor --help | --version\n"
         "\n"
         "  --headless       send the ad stream of DIR/adv_config.ini until SIGINT or\n"
         "                   SIGTERM; SIGHUP stops and starts again, reading the file\n"
         "                   and the pictures afresh\n"
         "  --dump-ts FILE   write one pass of the stream as raw 188-byte TS packets\n"
         "                   to FILE (nothing is sent)\n"
         "  --data-dir DIR   folder of adv_config.ini and of relative picture paths\n"
         "                   (default: the folder of the executable; installed:\n"
         "                   $XDG_DATA_HOME/plakor, normally ~/.local/share/plakor)\n"
         "  --adapter ADDR   IPv4 address of the sending adapter, or Default (any)\n";
}

CommandLineResult ParseCommandLine(std::span<const char* const> arguments) {
  CommandLineResult result;
  CommandLine& options = result.options;
  bool headless = false;
  bool dump = false;
  bool help = false;
  bool version = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view arg = arguments[i] != nullptr ? arguments[i] : "";
    std::string_view name = arg;
    std::string_view inlineValue;
    bool hasInlineValue = false;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
      hasInlineValue = true;
    }
    const auto takeValue = [&](std::string& into) {
      if (hasInlineValue) {
        into = inlineValue;
        return true;
      }
      if (i + 1 >= arguments.size() || arguments[i + 1] == nullptr) {
        result.error = std::string(name) + " needs a value";
        return false;
      }
      into = arguments[++i];
      return true;
    };
    const auto flag = [&](bool& into) {
      if (hasInlineValue) {
        result.error = std::string(name) + " takes no value";
        return false;
      }
      into = true;
      return true;
    };

    bool good = false;
    if (name == "--headless") {
      good = flag(headless);
    } else if (name == "--help" || name == "-h") {
      good = flag(help);
    } else if (name == "--version") {
      good = flag(version);
    } else if (name == "--dump-ts") {
      good = takeValue(options.dumpFile);
      dump = true;
    } else if (name == "--data-dir") {
      good = takeValue(options.dataDir);
    } else if (name == "--adapter") {
      good = takeValue(options.adapter);
    } else {
      result.error = "unknown argument '" + std::string(arg) + "'";
    }
    if (!good) return result;
  }

  if (headless && dump) {
    result.error = "--headless and --dump-ts exclude each other";
    return result;
  }
  if (dump && options.dumpFile.empty()) {
    result.error = "--dump-ts needs a file name";
    return result;
  }
  if (help) {
    options.mode = CommandLine::Mode::kHelp;
  } else if (version) {
    options.mode = CommandLine::Mode::kVersion;
  } else if (headless) {
    options.mode = CommandLine::Mode::kHeadless;
  } else if (dump) {
    options.mode = CommandLine::Mode::kDumpTs;
  }
  result.ok = true;
  return result;
}

}  // namespace plakor
