#include "tidewell/app/DumpTsRunner.h"

#include <unistd.h>

#include <cstdio>

#include "common/cli/ArgumentParser.h"
#include "common/cli/CountText.h"
#include "common/platform/OperatorStreams.h"
#include "common/sink/FileDatagramSink.h"
#include "common/ts/SectionPacketizer.h"
#include "tidewell/BroadcastLoop.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/SystemLocalClock.h"
#include "tidewell/app/StderrMessages.h"

namespace tidewell {
namespace {

// Log lines are not wanted here: the dump never runs a cycle.
class NoLog final : public platform::LineSink {
 public:
  void AddLine(std::string_view) override {}
};

}  // namespace

int RunDumpTs(const std::string& configPath, const std::string& outputPath) {
  const bool toStdout = outputPath == sink::FileDatagramSink::kStandardOutput;
  if (toStdout && ::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "tidewell: standard output is a terminal; redirect it or name a file\n");
    return 1;
  }
  StderrMessages messages;
  ChannelTable table;
  ChannelListRead read;
  // A dump shows what the file holds: the good records, the bad lines named.
  const ChannelListLoad load = ReloadChannelTable(configPath, table, messages, read,
                                                  ReloadVersion::kFromFile, PartialLoad::kApply);
  if (!load.Loaded()) {
    // An empty dump would pass for an empty list.
    std::fprintf(stderr, "tidewell: %s\n", DescribeLoadFailure(configPath, load).c_str());
    return 1;
  }
  if (load.partial)
    std::fprintf(stderr, "tidewell: %s\n", DescribePartialLoad(configPath, read).c_str());
  table.TakeUpdateRequest();  // a single build: the version stays as read

  sink::FileDatagramSink file(outputPath);
  if (!file.IsOpen()) {
    std::fprintf(stderr, "tidewell: %s\n",
                 cli::FileErrorText("cannot create", outputPath, file.Error()).c_str());
    return 1;
  }
  SystemLocalClock clock;
  NoLog log;
  BroadcastLoop loop(table, file, clock, log,
                     BroadcastOptions{.packetPause = std::chrono::milliseconds(0)});
  const std::size_t sections = loop.BuildSections();
  if (loop.LastBuild().channelsLeftOut > 0)
    messages.ShowMessage(ChannelsNotSentText(loop.LastBuild().channelsLeftOut));
  bool ok = true;
  for (std::size_t i = 0; i < sections; ++i) ok = loop.SendSection(i) >= 0 && ok;
  ok = file.Close() && ok;
  const std::string where = toStdout ? "standard output" : outputPath;
  if (!ok) {
    std::fprintf(stderr, "tidewell: %s\n",
                 cli::FileErrorText("cannot write", where, file.Error()).c_str());
    return 1;
  }
  std::fprintf(stderr, "%stidewell: wrote %s, %s, %s to %s\n",
               platform::PriorityPrefix(platform::Priority::kStatus).c_str(),
               cli::CountText(file.BytesWritten() / ts::kPacketBytes, "packet").c_str(),
               cli::CountText(sections, "section").c_str(),
               cli::CountText(load.count - loop.LastBuild().channelsLeftOut, "channel").c_str(), where.c_str());
  std::fflush(stderr);
  return 0;
}

}  // namespace tidewell
