/*
 * Runs the broadcast without a window: it claims the data folder, loads the channel list into a
 * table, and starts the loop only once a load succeeds, so a bad file never goes out as an empty
 * table. The main thread then waits for signals in 500 ms slices: stop ends the run, and reload
 * loads the file again and then either wakes the running loop or starts it. Status, readiness and
 * the watchdog go to systemd. While the loop runs, its per-cycle observer ticks the watchdog;
 * otherwise the waiting thread does.
 */
#include "tidewell/cli/HeadlessRunner.h"

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <string>

#include "files/DataFolderLock.h"
#include "platform/SystemdNotifier.h"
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

// Wait returns at least this often, so the watchdog is still ticked while no loop runs.
constexpr auto kSignalPoll = std::chrono::milliseconds(500);

void SayCannotLoad(const std::string& configPath, const ChannelListLoad& load,
                   const char* consequence) {
  std::fprintf(stderr, "tidewell: %s; %s\n", DescribeLoadFailure(configPath, load).c_str(),
               consequence);
  std::fflush(stderr);
}

// On the loop's thread: the watchdog, and what is on the air for STATUS=.
class SystemdOnCycle final : public CycleObserver {
 public:
  SystemdOnCycle(platform::SystemdNotifier& systemd, const ChannelTable& table)
      : systemd_(systemd), table_(table) {}
  void AfterCycle(const BroadcastLoop& loop) override {
    systemd_.WatchdogTick();
    if (!systemd_.Enabled()) return;
    const std::size_t channels = table_.Snapshot().Count();
    // Clamped so that a left-out count above the table size gives 0 rather than wrapping: 10
    // channels with 3 left out shows 7.
    const std::size_t sent = channels - std::min(channels, loop.LastBuild().channelsLeftOut);
    // Only the masked version is shown, so version 33 reads as 1.
    systemd_.Status("on air: version " + std::to_string(loop.Version() & kSentVersionMask) + ", " +
                    std::to_string(sent) + " of " + std::to_string(channels) + " channels, every " +
                    std::to_string(table_.SendPeriodMs()) + " ms");
  }

 private:
  static constexpr unsigned kSentVersionMask = 0x1F;  // the low 5 bits go out
  platform::SystemdNotifier& systemd_;
  const ChannelTable& table_;
};

}  // namespace

int RunHeadless(const std::string& configPath, const std::string& adapterText,
                platform::SignalWaiter& signals) {
  // The lock is held until RunHeadless returns; a failed claim ends the run with exit code 1.
  const auto lock = files::ClaimDataFolder(configPath, "tidewell", stderr);
  if (!lock) return 1;

  StderrMessages messages;
  StdoutLog log;
  SystemLocalClock clock;
  ChannelTable table;
  platform::SystemdNotifier systemd;
  SystemdOnCycle onCycle(systemd, table);
  BroadcastOptions options;
  options.afterCycle = &onCycle;
  // Declared after everything it is given, so it is destroyed before them.
  BroadcastLoop loop(table,
                     GroupSocketFactory(sink::ApplyAdapterText(adapterText, sink::kAnyAddress)),
                     clock, log, options);

  // A list that cannot be loaded is never put on the air as an empty table:
  // that would clear the boxes' lists. Wait for a good file instead.
  const ChannelListLoad first = ReloadChannelTable(configPath, table, messages);
  if (first.Loaded()) {
    loop.Start();
    systemd.Ready("on air: " + std::to_string(table.Snapshot().Count()) + " channels loaded");
  } else {
    SayCannotLoad(configPath, first, "nothing is sent until a SIGHUP brings a good file");
    systemd.Ready("nothing is sent: " + DescribeLoadFailure(configPath, first));
  }

  for (;;) {
    const platform::SignalRequest request = signals.Wait(kSignalPoll);
    if (request == platform::SignalRequest::kStop) break;
    // Runs on every wake, timeouts included; while the loop runs, AfterCycle ticks the watchdog
    // instead.
    if (!loop.Running()) systemd.WatchdogTick();  // waiting for a good file, on purpose
    if (request != platform::SignalRequest::kReload) continue;
    systemd.Reloading("reloading " + configPath);
    const ChannelListLoad load = ReloadChannelTable(configPath, table, messages);
    // On failure the loop is left as it is, and both stderr and systemd are told whether it is
    // still sending.
    if (!load.Loaded()) {
      SayCannotLoad(configPath, load,
                    loop.Running() ? "the table on the air stays" : "still nothing is sent");
      systemd.Ready(DescribeLoadFailure(configPath, load) +
                    (loop.Running() ? "; the table on the air stays" : "; still nothing is sent"));
    } else if (loop.Running()) {
      systemd.Ready("on air: " + std::to_string(table.Snapshot().Count()) + " channels loaded");
      loop.Wake();  // a new send period takes effect at once
    } else {
      loop.Start();
      systemd.Ready("on air: " + std::to_string(table.Snapshot().Count()) + " channels loaded");
    }
  }
  loop.Stop();
  return 0;
}

}  // namespace tidewell
