/*
 * Parses the arguments after the program name into a CommandLine by hand and holds this parser's
 * usage text. Mode options go through SetMode, which refuses a second, different mode; value
 * options take the next argument; --help and --version end parsing at once. The check that ties
 * --adapter to the mode runs only after every argument has been read.
 */
#include "tidewell/cli/CommandLine.h"

namespace tidewell {
namespace {

// kWindow is the unset default, so a repeated mode passes ("--headless --headless"), while
// "--headless --dump-ts x" fails with "conflicting option --dump-ts".
bool SetMode(CommandLine& line, RunMode mode, std::string_view option, std::string& error) {
  if (line.mode != RunMode::kWindow && line.mode != mode) {
    error = "conflicting option " + std::string(option);
    return false;
  }
  line.mode = mode;
  return true;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args,
                                            std::string& error) {
  CommandLine line;
  bool adapterGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes the next argument whatever it is and advances `i` past it, so "--data-dir --headless"
    // sets the folder to "--headless".
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = "missing value after " + std::string(arg);
        return false;
      }
      into = args[++i];
      return true;
    };
    // Returns before the rest is looked at: arguments after --help, even unknown ones, are never
    // checked.
    if (arg == "--help" || arg == "-h") {
      line.mode = RunMode::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.mode = RunMode::kVersion;
      return line;
    }
    if (arg == "--headless") {
      if (!SetMode(line, RunMode::kHeadless, arg, error)) return std::nullopt;
    } else if (arg == "--dump-ts") {
      // The mode conflict is checked before the value is taken, so a conflict is reported even
      // when the file name is missing.
      if (!SetMode(line, RunMode::kDumpTs, arg, error) || !value(line.dumpFile))
        return std::nullopt;
    } else if (arg == "--data-dir") {
      std::string dir;
      if (!value(dir)) return std::nullopt;
      // A later --data-dir replaces an earlier one; --adapter behaves the same way.
      line.dataDir = dir;
    } else if (arg == "--adapter") {
      if (!value(line.adapter)) return std::nullopt;
      // Only noted here, since --dump-ts may still come later in the arguments.
      adapterGiven = true;
    } else {
      error = "unknown argument " + std::string(arg);
      return std::nullopt;
    }
  }
  // Only --dump-ts is refused here; --adapter with no mode option passes this check.
  if (adapterGiven && line.mode == RunMode::kDumpTs) {
    error = "--adapter goes with --headless only";
    return std::nullopt;
  }
  return line;
}

// Lists only what this parser accepts: the three modes, --data-dir and --adapter.
std::string UsageText() {
  return "usage: tidewell [--data-dir DIR]\n"
         "       tidewell --headless [--data-dir DIR] [--adapter ADDR|Default]\n"
         "       tidewell --dump-ts FILE [--data-dir DIR]\n"
         "       tidewell --help | --version\n"
         "  (no mode)    open the channel list window on DIR/config.txt (needs a display)\n"
         "  --headless   broadcast the channel list in DIR/config.txt to 224.1.1.1:10001,\n"
         "               one log line per cycle on standard output; SIGHUP reloads the\n"
         "               file, SIGINT or SIGTERM stops\n"
         "  --dump-ts    write every section once as 188-byte TS packets to FILE\n"
         "  --data-dir   folder of config.txt (default: the executable's folder; installed:\n"
         "               $XDG_DATA_HOME/tidewell, normally ~/.local/share/tidewell)\n"
         "  --adapter    local IPv4 address to send from, or Default (any)\n"
         "Six sections of 1024 bytes bound the table on the air (about 240 channels with\n"
         "8-byte names); channels past them are not sent and reported on standard error.\n";
}

}  // namespace tidewell
