/*
 * Parses the command line, then runs the mode it names: help and version print and exit with 0,
 * headless and dump-ts work on the channel list file in the data folder, and the window runs only
 * in builds that have it. A bad command line, or window mode in a build without a window, prints
 * the usage and exits with 2.
 */
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataDirectory.h"
#include "platform/ExecutableDirectory.h"
#include "platform/SignalWaiter.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/cli/CommandLine.h"
#include "tidewell/cli/DumpTsRunner.h"
#include "tidewell/cli/HeadlessRunner.h"
#ifdef TIDEWELL_WITH_WINDOW
#include "tidewell/ui/WindowRunner.h"
#endif

int main(int argc, char** argv) {
  // Blocks the signals before any thread starts, so all threads inherit it.
  platform::SignalWaiter signals;

  // Skips argv[0]; the views point into argv, which outlives them.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const auto line = tidewell::ParseCommandLine(args, error);
  if (!line) {
    std::fprintf(stderr, "tidewell: %s\n%s", error.c_str(), tidewell::UsageText().c_str());
    return 2;
  }
  const std::string explicitDir = line->dataDir.value_or("");
  // Called only by the running modes, so help and version never resolve or create the folder; help
  // only describes it.
  const auto configPath = [&] {  // only the running modes create a per-user folder
    const auto folder = platform::ResolveDataDirectory("tidewell", explicitDir, stderr);
    return platform::JoinPath(folder, tidewell::kChannelListFileName);
  };

  switch (line->mode) {
    case tidewell::RunMode::kHelp:
      std::fputs(tidewell::UsageText().c_str(), stdout);
      std::printf("\nData folder: %s\n",
                  platform::DescribeDataDirectory("tidewell", explicitDir).path.c_str());
      return 0;
    case tidewell::RunMode::kVersion:
      std::printf("Tidewell %s\n", std::string(tidewell::kProgramVersion).c_str());
      return 0;
    case tidewell::RunMode::kHeadless:
      return tidewell::RunHeadless(configPath(), line->adapter, signals);
    case tidewell::RunMode::kDumpTs:
      return tidewell::RunDumpTs(configPath(), line->dumpFile);
    case tidewell::RunMode::kWindow:
#ifdef TIDEWELL_WITH_WINDOW
      return tidewell::ui::RunTidewellWindow(configPath(), signals, argc, argv);
#else
      // Falls through to the no-window message below.
      break;
#endif
  }
  std::fprintf(stderr, "tidewell: this build has no window; use --headless\n%s",
               tidewell::UsageText().c_str());
  return 2;
}
