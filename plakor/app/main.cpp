#include <csignal>
#include <cstdio>
#include <span>

#include "app/CommandLine.h"
#include "app/HeadlessRunner.h"
#include "platform/DataDirectory.h"
#include "platform/SignalWaiter.h"
#ifdef PLAKOR_WITH_WINDOW
#include "ui/shell/PlakorWindowApp.h"
#endif

int main(int argc, char** argv) {
  using plakor::CommandLine;
  const auto parsed = plakor::ParseCommandLine(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  if (!parsed.ok) {
    std::fprintf(stderr, "plakor: %s\n%s", parsed.error.c_str(), plakor::UsageText().c_str());
    return 2;
  }
  switch (parsed.options.mode) {
    case CommandLine::Mode::kHelp:
      std::fputs(plakor::UsageText().c_str(), stdout);
      std::printf("\nData folder: %s\n",
                  platform::DescribeDataDirectory("plakor", parsed.options.dataDir).path.c_str());
      return 0;
    case CommandLine::Mode::kVersion:
      std::puts(plakor::kVersionText);
      return 0;
    case CommandLine::Mode::kDumpTs:
      return plakor::RunDumpTs(parsed.options, stdout, stderr);
    case CommandLine::Mode::kHeadless: {
      platform::SignalWaiter signals;      // before any thread, so every thread inherits the mask
      std::signal(SIGPIPE, SIG_IGN);  // a closed standard output must not end the sending
      return plakor::RunHeadless(parsed.options, signals, stdout, stderr);
    }
    case CommandLine::Mode::kWindow:
      break;
  }
#ifdef PLAKOR_WITH_WINDOW
  return plakor::ui::RunPlakorWindow(plakor::DataFolderOf(parsed.options), argc, argv, stderr);
#else
  std::fprintf(stderr,
               "plakor: this build has no window yet; run it with --headless (see --help)\n");
  return 2;
#endif
}
