#include "tidewell/app/DumpTsRunner.h"

#include <cstdio>

#include "common/cli/CountText.h"
#include "common/cli/TsDumpFile.h"
#include "tidewell/BroadcastLoop.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/SystemLocalClock.h"
#include "tidewell/app/StderrMessages.h"

namespace tidewell {

int RunDumpTs(const std::string& configPath, const std::string& outputPath) {
  cli::TsDumpFile dump("tidewell", outputPath, stderr);
  if (dump.RefuseTerminal()) return 1;
  StderrMessages messages;
  ChannelTable table;
  ChannelListRead read;
  // A dump shows what the file holds: the good records, the bad lines named.
  const ChannelListLoad load = ReadFileIntoTable(configPath, table, messages, read,
                                                 VersionAfterRead::kFromFile, PartialLoad::kApply);
  if (!load.Loaded()) {
    // An empty dump would pass for an empty list.
    dump.Say(DescribeLoadFailure(configPath, load));
    return 1;
  }
  if (load.partial) dump.Say(DescribePartialLoad(configPath, read));
  table.TakeUpdateRequest();  // a single build: the version stays as read

  if (!dump.Open()) return 1;
  SystemLocalClock clock;
  // Log lines are not wanted here: the dump never runs a cycle.
  BroadcastLoop loop(table, dump.Sink(), clock, platform::NoLines(),
                     BroadcastOptions{.packetPause = std::chrono::milliseconds(0)});
  const std::size_t sections = loop.BuildSections();
  if (loop.LastBuild().channelsLeftOut > 0)
    messages.AddLine(ChannelsNotSentText(loop.LastBuild().channelsLeftOut));
  bool sentAll = true;
  for (std::size_t i = 0; i < sections; ++i) sentAll = loop.SendSection(i) >= 0 && sentAll;
  if (!dump.Close(sentAll)) return 1;
  dump.SayWritten(sections, cli::CountText(load.count - loop.LastBuild().channelsLeftOut, "channel"));
  return 0;
}

}  // namespace tidewell
