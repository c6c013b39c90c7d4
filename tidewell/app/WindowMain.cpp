// tidewell-window: the channel list window, started by `tidewell` with no
// mode option (the headless modes stay free of Qt).
#include <csignal>
#include <cstdio>
#include <span>

#include "common/cli/ArgumentParser.h"
#include "common/platform/DataDirectory.h"
#include "common/platform/SignalWaiter.h"
#include "tidewell/app/CommandLine.h"
#include "tidewell/ui/WindowRunner.h"

int main(int argc, char** argv) {
  // Blocked already when tidewell started this program; again for a direct start.
  platform::SignalWaiter signals;
  std::signal(SIGPIPE, SIG_IGN);

  const auto parsed = tidewell::ParseCommandLine(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  if (!parsed.ok) return cli::ReportUsageError("tidewell", parsed.error);
  if (parsed.options.mode != tidewell::RunMode::kWindow)
    return cli::ReportUsageError("tidewell", "the window takes no mode option; run tidewell for it");
  return tidewell::ui::RunTidewellWindow(
      platform::ResolveDataDirectory("tidewell", parsed.options.dataDir, stderr), signals, argc, argv,
      stderr);
}
