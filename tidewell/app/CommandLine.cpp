/*
 * Parses the arguments through the shared sender parser with --verbose switched on, and holds the
 * usage text that --help prints. The text must stay in step with what the parser takes: main
 * prints it and then adds a line naming the data folder.
 */
#include "tidewell/app/CommandLine.h"

namespace tidewell {

CommandLineResult ParseCommandLine(std::span<const char* const> arguments) {
  // The option set turns on --verbose in the shared parser.
  return cli::ParseSenderArguments(arguments, cli::SenderOptionSet{.verbose = true});
}

std::string UsageText() {
  // Keep this text in step with the options the parser accepts, since it is the only place the
  // operator learns them, and main prints the data folder line right after it.
  return "usage: tidewell [--data-dir DIR]\n"
         "       tidewell --headless [--follow] [--verbose] [--data-dir DIR]\n"
         "                [--adapter ADDR|Default]\n"
         "       tidewell --dump-ts FILE [--data-dir DIR]\n"
         "       tidewell --help | --version\n"
         "\n"
         "  (no mode)        open the channel list window on DIR/config.txt (needs a display)\n"
         "  --headless       broadcast the channel list in DIR/config.txt to 224.1.1.1:10001;\n"
         "                   SIGHUP reloads the file, SIGINT or SIGTERM stops. Standard\n"
         "                   output tells each load, what changes on the air and, once a\n"
         "                   minute, a summary; problems go to standard error\n"
         "  --follow         with --headless: reload config.txt by itself once it changed\n"
         "                   and then stayed unchanged for a second (as SIGHUP does)\n"
         "  --verbose        with --headless: one log line per broadcast cycle as well\n"
         "  --dump-ts FILE   write every section once as 188-byte TS packets to FILE, or to\n"
         "                   standard output for '-'; a summary line on standard error\n"
         "  --data-dir DIR   folder of config.txt (default: the executable's folder; installed:\n"
         "                   $XDG_DATA_HOME/tidewell, normally ~/.local/share/tidewell;\n"
         "                   as a service: $STATE_DIRECTORY or /var/lib/tidewell)\n"
         "  --adapter ADDR   local IPv4 address to send from, or Default (any); with\n"
         "                   --headless only\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "  --               end of the options\n"
         "\n"
         "Six sections of 1024 bytes bound the table on the air (about 240 channels with\n"
         "8-byte names); channels past them are not sent and reported on standard error.\n"
         "Every option with a value also takes it as --option=VALUE.\n"
         "Exit status: 0 done, 1 failed (also a --data-dir or --adapter that cannot be\n"
         "used), 2 bad command line.\n";
}

}  // namespace tidewell
