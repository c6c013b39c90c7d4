#include <csignal>
#include <cstdio>
#include <span>
#include <string>

#include "plakor/app/CommandLine.h"
#include "plakor/app/HeadlessRunner.h"
#include "common/cli/ArgumentParser.h"
#include "common/cli/SettingsCheck.h"
#include "common/cli/Version.h"
#include "common/platform/DataDirectory.h"
#include "common/platform/OperatorStreams.h"
#include "common/platform/SignalWaiter.h"
#include "common/platform/WindowLauncher.h"

int main(int argc, char** argv) {
  // First of all, before any thread: every thread inherits the blocked
  // signals, so an early SIGHUP is waited for, never fatal.
  platform::SignalWaiter signals;
  std::signal(SIGPIPE, SIG_IGN);  // a closed standard output must not end the sending
  platform::MarkStandardStreamsForJournal();

  using plakor::CommandLine;
  const auto parsed = plakor::ParseCommandLine(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  if (!parsed.ok) return cli::ReportUsageError("plakor", parsed.error);
  if (const std::string problem = cli::CheckSenderSettings(parsed.options); !problem.empty())
    return cli::ReportFailure("plakor", problem);

  switch (parsed.options.mode) {
    case CommandLine::Mode::kHelp:
      std::fputs(plakor::UsageText().c_str(), stdout);
      std::printf("\nData folder: %s\n",
                  platform::DescribeDataDirectory("plakor", parsed.options.dataDir).path.c_str());
      return 0;
    case CommandLine::Mode::kVersion:
      std::puts(cli::VersionLine("plakor", plakor::kOwnVersion).c_str());
      return 0;
    case CommandLine::Mode::kDumpTs:
      return plakor::RunDumpTs(parsed.options, stderr);
    case CommandLine::Mode::kHeadless:
      return plakor::RunHeadless(parsed.options, signals, stderr);
    case CommandLine::Mode::kWindow:
      break;
  }
  // The window is a program of its own: this one loads no GUI library.
  return platform::ExecWindow("plakor", plakor::DataFolderOf(parsed.options), argc, argv, stderr);
}
