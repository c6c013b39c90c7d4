#pragma once

#include <span>
#include <string>
#include <string_view>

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
  std::string adapter = "Default";  // the sending adapter text
  std::string dumpFile;
  bool follow = false;  // --follow: reload when the data files change (headless)
};

// Whether --adapter may come with --dump-ts (it has no effect there).
enum class AdapterWithDump { kIgnored, kRefused };

// Parses argv[1..]; empty when every argument was good, else what was wrong.
std::string ParseSenderCommandLine(std::span<const std::string_view> arguments,
                                   AdapterWithDump adapterWithDump, SenderCommandLine& out);

}  // namespace cli
