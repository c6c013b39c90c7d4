/*
 * Holds the plakor command line's usage text and hands parsing to the senders' shared parser, with
 * --verbose as the one option plakor switches on beyond the shared set.
 */
#include "plakor/app/CommandLine.h"

#include <string_view>

namespace plakor {

// One literal made of adjacent string pieces that the compiler joins into one text; it only
// describes the options, since which options are accepted is decided by the shared sender parser,
// so both must be changed together.
std::string UsageText() {
  // The help mode prints this text as it stands, so the two-column layout of option and
  // explanation is kept by hand with spaces.
  return "usage: plakor [--data-dir DIR]\n"
         "       plakor --headless [--follow] [--verbose] [--data-dir DIR] [--adapter ADDR|Default]\n"
         "       plakor --dump-ts FILE [--data-dir DIR]\n"
         "       plakor --help | --version\n"
         "\n"
         "  (no mode)        open the ad catalogue window (needs a display); it starts\n"
         "                   sending at once, or only edits while another process\n"
         "                   sends the folder's stream; SIGHUP reloads as --headless\n"
         "  --headless       send the ad stream of DIR/adv_config.ini until SIGINT or\n"
         "                   SIGTERM; status lines on standard output, problems on\n"
         "                   standard error\n"
         "                   SIGHUP reads the file and the pictures afresh with no gap\n"
         "                   on the air: the ads sent stay until the new ones are\n"
         "                   built, then the new ones follow at the next section; a\n"
         "                   file that cannot be read keeps the ads on the air\n"
         "  --follow         with --headless: read the files afresh by themselves once\n"
         "                   adv_config.ini or a picture it sends changed and then stayed\n"
         "                   unchanged for a second (as SIGHUP does)\n"
         "  --verbose        with --headless: the \"Sending :\" line of every ad on every\n"
         "                   pass (else each ad's once, and a summary once a minute)\n"
         "  --dump-ts FILE   write one pass of the stream as raw 188-byte TS packets\n"
         "                   to FILE, or to standard output for '-' (nothing is sent);\n"
         "                   a summary line on standard error\n"
         "  --data-dir DIR   folder of adv_config.ini and of relative picture paths\n"
         "                   (default: the folder of the executable; installed:\n"
         "                   $XDG_DATA_HOME/plakor, normally ~/.local/share/plakor;\n"
         "                   as a service: $STATE_DIRECTORY or /var/lib/plakor)\n"
         "  --adapter ADDR   IPv4 address of the sending adapter, or Default (any);\n"
         "                   with --headless only\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "  --               end of the options\n"
         "\n"
         "Every option with a value also takes it as --option=VALUE.\n"
         "Exit status: 0 done, 1 failed (also a --data-dir or --adapter that cannot be\n"
         "used), 2 bad command line.\n";
}

// The span starts after the program name, as the callers build it from argv + 1.
CommandLineResult ParseCommandLine(std::span<const char* const> arguments) {
  // Only verbose is set in the option set; its other fields keep their defaults, so the shared
  // parser alone decides the modes, the accepted options and the splitting of values after '='.
  return cli::ParseSenderArguments(arguments, cli::SenderOptionSet{.verbose = true});
}

}  // namespace plakor
