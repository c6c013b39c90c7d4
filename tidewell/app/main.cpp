#include <csignal>
#include <cstdio>
#include <string>
#include <span>

#include "common/cli/ArgumentParser.h"
#include "common/cli/SettingsCheck.h"
#include "common/cli/Version.h"
#include "common/platform/DataDirectory.h"
#include "common/platform/OperatorStreams.h"
#include "common/platform/SignalWaiter.h"
#include "common/platform/WindowLauncher.h"
#include "tidewell/app/CommandLine.h"
#include "tidewell/app/DumpTsRunner.h"
#include "tidewell/app/HeadlessRunner.h"

int main(int argc, char** argv) {
  // First of all, before any thread: every thread inherits the blocked
  // signals, so an early SIGHUP is waited for, never fatal.
  platform::SignalWaiter signals;
  std::signal(SIGPIPE, SIG_IGN);  // a closed standard output must not end the broadcast
  platform::MarkStandardStreamsForJournal();

  const auto parsed = tidewell::ParseCommandLine(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  if (!parsed.ok) return cli::ReportUsageError("tidewell", parsed.error);
  const tidewell::CommandLine& line = parsed.options;
  if (const std::string problem = cli::CheckSenderSettings(line); !problem.empty())
    return cli::ReportFailure("tidewell", problem);
  const std::string& explicitDir = line.dataDir;

  switch (line.mode) {
    case tidewell::RunMode::kHelp:
      std::fputs(tidewell::UsageText().c_str(), stdout);
      std::printf("\nData folder: %s\n",
                  platform::DescribeDataDirectory("tidewell", explicitDir).path.c_str());
      return 0;
    case tidewell::RunMode::kVersion:
      std::puts(cli::VersionLine("tidewell", tidewell::kOwnVersion).c_str());
      return 0;
    case tidewell::RunMode::kHeadless:
      return tidewell::RunHeadless(line, signals, stderr);
    case tidewell::RunMode::kDumpTs:
      return tidewell::RunDumpTs(tidewell::ConfigPathOf(line), line.dumpFile);
    case tidewell::RunMode::kWindow:
      break;
  }
  // The window is a program of its own: this one loads no GUI library.
  return platform::ExecWindow("tidewell",
                              platform::ResolveDataDirectory("tidewell", explicitDir, stderr), argc,
                              argv, stderr);
}
