// plakor-window: the ad catalogue window, started by `plakor` with no mode
// option (the headless modes stay free of Qt).
#include <csignal>
#include <cstdio>
#include <span>

#include "plakor/app/CommandLine.h"
#include "plakor/app/HeadlessRunner.h"
#include "common/cli/ArgumentParser.h"
#include "common/platform/SignalWaiter.h"
#include "plakor/ui/shell/PlakorWindowApp.h"

int main(int argc, char** argv) {
  // Blocked already when plakor started this program; again for a direct start.
  platform::SignalWaiter signals;
  std::signal(SIGPIPE, SIG_IGN);

  const auto parsed = plakor::ParseCommandLine(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  if (!parsed.ok) return cli::ReportUsageError("plakor", parsed.error);
  if (parsed.options.mode != plakor::CommandLine::Mode::kWindow)
    return cli::ReportUsageError("plakor", "the window takes no mode option; run plakor for it");
  return plakor::ui::RunPlakorWindow(plakor::DataFolderOf(parsed.options), signals, argc, argv,
                                      stderr);
}
