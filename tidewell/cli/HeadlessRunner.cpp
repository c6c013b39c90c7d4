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

// A file read only in part is never put on the air: the bad lines are named.
void SayPartial(const std::string& configPath, const ChannelListRead& read,
                const char* consequence) {
  std::fprintf(stderr, "tidewell: %s\ntidewell: %s\n",
               DescribePartialLoad(configPath, read).c_str(), consequence);
  std::fflush(stderr);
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
  ChannelListRead read;
  const ChannelListLoad first = ReloadChannelTable(configPath, table, messages, read);
  if (first.applied)
    loop.Start();
  else if (first.partial)
    SayPartial(configPath, read, "nothing is sent until a SIGHUP brings a whole file");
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
    // Once on the air the version goes on from there, as the window's reload.
    const ChannelListLoad load =
        ReloadChannelTable(configPath, table, messages, read,
                           loop.Running() ? ReloadVersion::kKeepOnAir : ReloadVersion::kFromFile);
    if (load.partial) {
      SayPartial(configPath, read,
                 loop.Running() ? "the table on the air stays" : "still nothing is sent");
    } else if (!load.Loaded()) {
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
