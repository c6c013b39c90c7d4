#include "app/CommandLine.h"

#include "cli/ArgumentParser.h"
#include "sink/Ipv4Address.h"

namespace plakor {

std::string UsageText() {
  return "usage: plakor [--data-dir DIR]\n"
         "       plakor --headless [--data-dir DIR] [--adapter ADDR|Default]\n"
         "       plakor --dump-ts FILE [--data-dir DIR]\n"
         "       plakor --help | --version\n"
         "\n"
         "  (no mode)        open the ad catalogue window (needs a display); it starts\n"
         "                   sending at once\n"
         "  --headless       send the ad stream of DIR/adv_config.ini until SIGINT or\n"
         "                   SIGTERM; SIGHUP stops and starts again, reading the file\n"
         "                   and the pictures afresh\n"
         "  --dump-ts FILE   write one pass of the stream as raw 188-byte TS packets\n"
         "                   to FILE (nothing is sent)\n"
         "  --data-dir DIR   folder of adv_config.ini and of relative picture paths\n"
         "                   (default: the folder of the executable; installed:\n"
         "                   $XDG_DATA_HOME/plakor, normally ~/.local/share/plakor)\n"
         "  --adapter ADDR   IPv4 address of the sending adapter, or Default (any)\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "Every option with a value also takes it as --option=VALUE.\n"
         "Exit status: 0 done, 1 failed, 2 bad command line.\n";
}

CommandLineResult ParseCommandLine(std::span<const char* const> arguments) {
  CommandLineResult result;
  CommandLine& options = result.options;
  bool headless = false;
  bool dump = false;
  bool help = false;
  bool version = false;

  cli::ArgumentParser parser;
  parser.AddFlag({"--headless"}, [&] { headless = true; });
  parser.AddFlag({"--help", "-h"}, [&] { help = true; });
  parser.AddFlag({"--version"}, [&] { version = true; });
  parser.AddValue({"--dump-ts"}, [&](const std::string& value) {
    if (value.empty()) return std::string("needs a file name");
    options.dumpFile = value;
    dump = true;
    return std::string();
  });
  parser.AddValue({"--data-dir"}, options.dataDir);
  parser.AddValue({"--adapter"}, [&](const std::string& value) {
    if (!sink::IsAdapterText(value)) {
      return "'" + value + "' is neither an IPv4 address nor Default";
    }
    options.adapter = value;
    return std::string();
  });
  result.error = parser.Parse(arguments);
  if (!result.error.empty()) return result;

  if (help) {
    options.mode = CommandLine::Mode::kHelp;
  } else if (version) {
    options.mode = CommandLine::Mode::kVersion;
  } else if (headless && dump) {
    result.error = "--headless and --dump-ts exclude each other";
    return result;
  } else if (headless) {
    options.mode = CommandLine::Mode::kHeadless;
  } else if (dump) {
    options.mode = CommandLine::Mode::kDumpTs;
  }
  result.ok = true;
  return result;
}

}  // namespace plakor
