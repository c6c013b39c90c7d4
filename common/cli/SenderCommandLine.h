#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/sink/Ipv4Address.h"

namespace cli {

// The command line both senders take: a mode and where and how to send.
struct SenderCommandLine {
  enum class Mode {
    kWindow,    // no mode option: the window (where the build has one)
    kHeadless,  // --headless: the sender as a foreground service
    kDumpTs,    // --dump-ts FILE: the stream into a raw TS file
    kHelp,
    kVersion,
  };
  Mode mode = Mode::kWindow;
  std::string dataDir;              // empty: the default folder
  std::string adapter{sink::kDefaultAdapterText};  // the sending adapter text
  std::string dumpFile;             // "-": standard output
  bool follow = false;              // --follow: reload when the data files change (headless)
  bool verbose = false;             // --verbose: every status line, headless
};

// The options a sender takes beyond the common ones.
struct SenderOptionSet {
  bool verbose = false;  // --verbose
};

// Parses argv[1..]; empty when every argument was good, else what was wrong.
// One rule for both senders: --adapter goes with --headless only (a dump
// sends nothing, so an adapter there could not be honoured).
// What a sender's command line asked for, or what was wrong with it: the
// result of both programs' ParseCommandLine.
struct SenderCommandLineResult {
  bool ok = false;
  SenderCommandLine options;
  std::string error;  // what was wrong, when !ok
};

std::string ParseSenderCommandLine(std::span<const std::string_view> arguments,
                                   SenderOptionSet optionSet, SenderCommandLine& out);
// The same from argv[1..], as both programs' ParseCommandLine takes it.
SenderCommandLineResult ParseSenderArguments(std::span<const char* const> arguments, SenderOptionSet optionSet);

}  // namespace cli
