#include "tidewell/cli/HeadlessRunner.h"

#include <chrono>
#include <optional>
#include <cstdio>

#include "files/DataFolderLock.h"
#include "platform/FileChangeFollower.h"
#include "sink/Ipv4Address.h"
#include "tidewell/BroadcastLoop.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/GroupSocket.h"
#include "tidewell/SystemLocalClock.h"
#include "tidewell/cli/StderrMessages.h"
#include "tidewell/cli/StdoutLog.h"

namespace tidewell {
namespace {

constexpr auto kSignalPoll = std::chrono::milliseconds(500);

void SayCannotLoad(const std::string& configPath, const ChannelListLoad& load,
                   const char* consequence) {
  std::fprintf(stderr, "tidewell: %s; %s\n", DescribeLoadFailure(configPath, load).c_str(),
               consequence);
  std::fflush(stderr);
}

// A reload while a table is on the air takes the file's version, as an
// operator who raised it wants, unless the version that would then go out is
// the one already on the air (a file saved without raising it): the boxes
// would keep the old table. The version on the air then goes on.
ChannelListLoad ReloadOnTheAir(const std::string& configPath, ChannelTable& table,
                               MessageSink& messages) {
  ChannelListRead read;
  const ChannelListLoad load = ReadChannelListFile(configPath, read, messages);
  if (!load.Loaded()) return load;
  table.Change([&read](ChannelList& list) {
    const std::uint8_t onAir = list.version;
    read.ApplyTo(list);
    ChannelList next;
    next.version = list.version;
    next.AdvanceVersion();
    if (next.version % kVersionWrap == onAir % kVersionWrap) list.version = onAir;
  });
  return load;
}

}  // namespace

int RunHeadless(const std::string& configPath, const std::string& adapterText,
                platform::SignalWaiter& signals, bool follow) {
  const auto lock = files::ClaimDataFolder(configPath, "tidewell", stderr);
  if (!lock) return 1;

  StderrMessages messages;
  StdoutLog log;
  SystemLocalClock clock;
  ChannelTable table;
  BroadcastLoop loop(table,
                     GroupSocketFactory(sink::ApplyAdapterText(adapterText, sink::kAnyAddress)),
                     clock, log);

  // A list that cannot be loaded is never put on the air as an empty table:
  // that would clear the boxes' lists. Wait for a good file instead.
  const ChannelListLoad first = ReloadChannelTable(configPath, table, messages);
  if (first.Loaded())
    loop.Start();
  else
    SayCannotLoad(configPath, first, "nothing is sent until a SIGHUP brings a good file");

  // --follow: a change of the file, once it is quiet, is a SIGHUP.
  std::optional<platform::FileChangeFollower> follower;
  if (follow) {
    follower.emplace();
    follower->Follow({configPath});
    if (!follower->Error().empty())
      std::fprintf(stderr, "tidewell: %s\n", follower->Error().c_str());
  }

  for (;;) {
    platform::SignalRequest request =
        signals.Wait(follower ? follower->NextCheck(kSignalPoll) : kSignalPoll);
    if (request == platform::SignalRequest::kNone && follower && follower->ChangedAndQuiet()) {
      log.AddLine(configPath + " changed; reading it again");
      request = platform::SignalRequest::kReload;
    }
    if (request == platform::SignalRequest::kStop) break;
    if (request != platform::SignalRequest::kReload) continue;
    const ChannelListLoad load = loop.Running() ? ReloadOnTheAir(configPath, table, messages)
                                                : ReloadChannelTable(configPath, table, messages);
    if (!load.Loaded()) {
      SayCannotLoad(configPath, load,
                    loop.Running() ? "the table on the air stays" : "still nothing is sent");
    } else if (loop.Running()) {
      loop.Wake();  // a new send period takes effect at once
    } else {
      loop.Start();
    }
  }
  loop.Stop();
  return 0;
}

}  // namespace tidewell
