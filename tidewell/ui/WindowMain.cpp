// tidewell-window: the channel list window, started by `tidewell` with no
// mode option (the headless modes stay free of Qt).
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/cli/ArgumentParser.h"
#include "common/platform/DataDirectory.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/SignalWaiter.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/app/CommandLine.h"
#include "tidewell/ui/WindowRunner.h"

int main(int argc, char** argv) {
  // Blocked already when tidewell started this program; again for a direct start.
  platform::SignalWaiter signals;
  std::signal(SIGPIPE, SIG_IGN);

  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const auto line = tidewell::ParseCommandLine(args, error);
  if (!line) return cli::ReportUsageError("tidewell", error);
  if (line->mode != tidewell::RunMode::kWindow)
    return cli::ReportUsageError("tidewell", "the window takes no mode option; run tidewell for it");
  const std::string folder = platform::ResolveDataDirectory("tidewell", line->dataDir, stderr);
  return tidewell::ui::RunTidewellWindow(platform::JoinPath(folder, tidewell::kChannelListFileName),
                                         signals, argc, argv);
}
