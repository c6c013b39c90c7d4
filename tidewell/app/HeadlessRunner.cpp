#include "tidewell/app/HeadlessRunner.h"

#include <chrono>
#include <algorithm>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <mutex>
#include <memory>
#include <string>

#include "common/files/StatusFile.h"
#include "common/files/DataFolderLock.h"
#include "common/platform/ConsoleLog.h"
#include "common/platform/FileChangeFollower.h"
#include "common/platform/SystemdNotifier.h"
#include "common/sink/Ipv4Address.h"
#include "tidewell/BroadcastLoop.h"
#include "tidewell/ChannelListFile.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/GroupSocket.h"
#include "tidewell/SystemLocalClock.h"
#include "tidewell/app/QuietLog.h"
#include "tidewell/app/StderrMessages.h"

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

void SayLoaded(platform::LineSink& log, const std::string& configPath,
               const ChannelListLoad& load, const ChannelTable& table) {
  log.AddLine("read " + configPath + ": " + std::to_string(load.count) +
              " channel(s), a section every " + std::to_string(table.SendPeriodMs()) + " ms");
}

// What the sender says for a window beside it, in a file of its own (never
// config.txt), written when it changes; from the loop's thread and this one.
class StatusPublisher {
 public:
  explicit StatusPublisher(const std::string& configPath)
      : path_((std::filesystem::path(configPath).parent_path() / std::string(kSenderStatusFileName)).string()) {}
  // What was said last, written again once it is due.
  void Refresh() {
    std::string state;
    std::string text;
    {
      std::lock_guard lock(mutex_);
      state = state_;
      text = text_;
    }
    if (!state.empty()) Publish(state, text);
  }
  // Written when it changes, and at least every kStatusRefreshEvery so a
  // window can tell a living sender from one that died.
  void Publish(std::string_view state, const std::string& text) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (state == state_ && text == text_ && now - written_ < files::kStatusRefreshEvery) return;
    state_ = state;
    text_ = text;
    written_ = now;
    const files::SaveOutcome saved = files::WriteStatusFile(path_, {{"program", "tidewell"},
                                                                    {"pid", std::to_string(::getpid())},
                                                                    {"state", std::string(state)},
                                                                    {"status", text}});
    // Said once: a window beside this sender cannot show what it sends.
    if (!saved.Ok() && !failureSaid_) {
      failureSaid_ = true;
      std::fprintf(stderr, "tidewell: %s\n", saved.Describe(path_).c_str());
      std::fflush(stderr);
    }
  }

 private:
  std::string path_;
  std::mutex mutex_;
  std::string state_;
  std::string text_;
  std::chrono::steady_clock::time_point written_{};
  bool failureSaid_ = false;
};

// On the loop's thread: the watchdog, and what is on the air for STATUS=
// and the status file.
class SystemdOnCycle final : public CycleObserver {
 public:
  SystemdOnCycle(platform::SystemdNotifier& systemd, const ChannelTable& table, StatusPublisher& publisher)
      : systemd_(systemd), table_(table), publisher_(publisher) {}
  // One section goes out per cycle: the text is made only when a figure
  // changed or the status file is due again, never per datagram.
  void AfterCycle(const BroadcastLoop& loop) override {
    systemd_.WatchdogTick();
    const SectionBuild& build = loop.LastBuild();
    const Figures now{static_cast<unsigned>(loop.Version() & kSentVersionMask),
                      build.channelCount - std::min(build.channelCount, build.channelsLeftOut),
                      build.channelCount, table_.SendPeriodMs()};
    const auto at = std::chrono::steady_clock::now();
    if (now == said_ && at - saidAt_ < files::kStatusRefreshEvery) return;
    said_ = now;
    saidAt_ = at;
    const std::string text = "on air: version " + std::to_string(now.version) + ", " + std::to_string(now.sent) +
                             " of " + std::to_string(now.channels) + " channels, every " +
                             std::to_string(now.periodMs) + " ms";
    publisher_.Publish("sending", text);
    if (systemd_.Enabled()) systemd_.Status(text);
  }

 private:
  struct Figures {
    unsigned version = 0;
    std::size_t sent = 0;
    std::size_t channels = 0;
    std::uint32_t periodMs = 0;
    bool operator==(const Figures&) const = default;
  };
  static constexpr unsigned kSentVersionMask = 0x1F;  // the low 5 bits go out
  platform::SystemdNotifier& systemd_;
  const ChannelTable& table_;
  Figures said_{};
  std::chrono::steady_clock::time_point saidAt_{};
  StatusPublisher& publisher_;
};

}  // namespace

int RunHeadless(const std::string& configPath, const std::string& adapterText, bool verbose,
                platform::SignalWaiter& signals, bool follow) {
  auto lock = files::ClaimDataFolder(configPath, "tidewell", stderr);
  if (!lock) return 1;

  StderrMessages messages;
  platform::ConsoleLog console("tidewell");
  QuietLog quiet(console);
  platform::LineSink& log = verbose ? static_cast<platform::LineSink&>(console) : quiet;
  SystemLocalClock clock;
  ChannelTable table;
  platform::SystemdNotifier systemd;
  StatusPublisher publisher(configPath);
  SystemdOnCycle onCycle(systemd, table, publisher);
  BroadcastOptions options;
  options.afterCycle = &onCycle;
  const files::SentRecord sentRecord(std::filesystem::path(configPath).parent_path().string(),
                                     kSentRecordFormat);
  options.sentRecord = &sentRecord;
  BroadcastLoop loop(
      table, GroupSocketFactory(sink::ApplyAdapterText(adapterText, sink::kAnyAddress), &console),
      clock, log, options);

  // --follow: a change of the file, once it is quiet, is a SIGHUP. Watched
  // before the first reading, so a save during it is not missed.
  std::optional<platform::FileChangeFollower> follower;
  const auto followFile = [&] {
    if (!follower) return;
    follower->Follow({configPath});
    if (!follower->Error().empty())
      std::fprintf(stderr, "tidewell: %s\n", follower->Error().c_str());
  };
  if (follow) follower.emplace();
  followFile();

  // A list that cannot be loaded is never put on the air as an empty table:
  // that would clear the boxes' lists. Wait for a good file instead.
  ChannelListRead read;
  const ChannelListLoad first = ReloadChannelTable(configPath, table, messages, read);
  // A record of what was sent that cannot be read keeps the air silent, said
  // where the operator looks, until it is mended and a SIGHUP comes.
  const auto startLoop = [&] {
    if (loop.Start()) {
      systemd.Ready("on air: " + std::to_string(table.Snapshot().Count()) + " channels loaded");
      return;
    }
    systemd.Ready("nothing is sent: " + loop.Refusal());
    publisher.Publish("waiting", "nothing is sent: " + loop.Refusal());
  };
  if (first.applied) {
    SayLoaded(console, configPath, first, table);
    startLoop();
  } else if (first.partial) {
    SayPartial(configPath, read, "nothing is sent until a SIGHUP brings a whole file");
    systemd.Ready("nothing is sent: " + configPath + " was read only in part");
    publisher.Publish("waiting", "nothing is sent: " + configPath + " was read only in part");
  } else {
    SayCannotLoad(configPath, first, "nothing is sent until a SIGHUP brings a good file");
    systemd.Ready("nothing is sent: " + DescribeLoadFailure(configPath, first));
    publisher.Publish("waiting", "nothing is sent: " + DescribeLoadFailure(configPath, first));
  }

  for (;;) {
    platform::SignalRequest request =
        signals.Wait(follower ? follower->NextCheck(kSignalPoll) : kSignalPoll);
    if (request == platform::SignalRequest::kNone && follower && follower->ChangedAndQuiet()) {
      console.AddLine(configPath + " changed; reading it again");
      request = platform::SignalRequest::kReload;
    }
    if (request == platform::SignalRequest::kStop) break;
    if (!loop.Running()) {
      systemd.WatchdogTick();  // waiting for a good file, on purpose
      publisher.Refresh();
    }
    if (request != platform::SignalRequest::kReload) continue;
    followFile();  // where the name leads now, also after a SIGHUP
    // A release switch of the folder: the guard goes with it, or nothing is read there.
    if (!files::MoveWithDataFolder(*lock, configPath, "tidewell", stderr)) continue;
    systemd.Reloading("reloading " + configPath);
    const char* const consequence =
        loop.Running() ? "the table on the air stays" : "still nothing is sent";
    // Once on the air the version goes on from there, as the window's reload.
    const ChannelListLoad load =
        ReloadChannelTable(configPath, table, messages, read,
                           loop.Running() ? ReloadVersion::kKeepOnAir : ReloadVersion::kFromFile);
    if (load.partial) {
      SayPartial(configPath, read, consequence);
      systemd.Ready(configPath + " was read only in part; " + consequence);
      continue;
    }
    if (!load.Loaded()) {
      SayCannotLoad(configPath, load, consequence);
      systemd.Ready(DescribeLoadFailure(configPath, load) + "; " + consequence);
      continue;
    }
    SayLoaded(console, configPath, load, table);
    if (loop.Running()) {
      systemd.Ready("on air: " + std::to_string(table.Snapshot().Count()) + " channels loaded");
      loop.Wake();  // a new send period takes effect at once
    } else {
      startLoop();
    }
  }
  loop.Stop();
  publisher.Publish("stopped", "stopped");
  console.Flush(platform::QueuedLineWriter::kCloseBound);
  return 0;
}

}  // namespace tidewell
