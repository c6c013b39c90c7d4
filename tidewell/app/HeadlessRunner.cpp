#include "tidewell/app/HeadlessRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files/StatusFile.h"
#include "common/platform/ConsoleLog.h"
#include "common/platform/DataDirectory.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/HeadlessService.h"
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

void SayCannotLoad(std::FILE* err, const std::string& configPath, const ChannelListLoad& load,
                   const char* consequence) {
  std::fprintf(err, "tidewell: %s; %s\n", DescribeLoadFailure(configPath, load).c_str(),
               consequence);
  std::fflush(err);
}

// A file read only in part is never put on the air: the bad lines are named.
void SayPartial(std::FILE* err, const std::string& configPath, const ChannelListRead& read,
                const char* consequence) {
  std::fprintf(err, "tidewell: %s\ntidewell: %s\n",
               DescribePartialLoad(configPath, read).c_str(), consequence);
  std::fflush(err);
}

void SayLoaded(platform::LineSink& log, const std::string& configPath,
               const ChannelListLoad& load, const ChannelTable& table) {
  log.AddLine("read " + configPath + ": " + std::to_string(load.count) +
              " channel(s), a section every " + std::to_string(table.SendPeriodMs()) + " ms");
}

// What the sender says for a window beside it, in a file of its own (never
// config.txt); from the loop's thread and the service's.
std::string StatusPath(const std::string& configPath) {
  return (std::filesystem::path(configPath).parent_path() / std::string(kSenderStatusFileName)).string();
}

// On the loop's thread: the watchdog, and what is on the air for STATUS=
// and the status file.
class SystemdOnCycle final : public CycleObserver {
 public:
  SystemdOnCycle(platform::SystemdNotifier& systemd, const ChannelTable& table,
                 files::StatusPublisher& publisher)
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
  files::StatusPublisher& publisher_;
};

// The broadcast as the headless service's work. A list that cannot be
// loaded is never put on the air as an empty table: that would clear the
// boxes' lists; it waits for a good file instead.
class TidewellService final : public platform::ServiceWork {
 public:
  TidewellService(const std::string& configPath, const CommandLine& options, platform::ConsoleLog& console,
                  platform::SystemdNotifier& systemd, std::FILE* err)
      : configPath_(configPath),
        console_(console),
        err_(err),
        quiet_(console),
        publisher_(StatusPath(configPath), "tidewell", err),
        onCycle_(systemd, table_, publisher_),
        sentRecord_(std::filesystem::path(configPath).parent_path().string(), kSentRecordFormat),
        loop_(table_,
              GroupSocketFactory(sink::ApplyAdapterText(options.adapter, sink::kAnyAddress), console),
              clock_, options.verbose ? static_cast<platform::LineSink&>(console) : quiet_, Options()) {}

  std::vector<std::string> FollowedFiles() override { return {configPath_}; }

  void Start() override {
    const ChannelListLoad first = ReadFileIntoTable(configPath_, table_, messages_, read_);
    ++loads_;
    if (first.applied) {
      SayLoaded(console_, configPath_, first, table_);
      StartLoop();
    } else if (first.partial) {
      SayPartial(err_, configPath_, read_, "nothing is sent until a SIGHUP brings a whole file");
      said_ = "nothing is sent: " + configPath_ + " was read only in part";
      publisher_.Publish("waiting", said_);
    } else {
      SayCannotLoad(err_, configPath_, first, "nothing is sent until a SIGHUP brings a good file");
      said_ = "nothing is sent: " + DescribeLoadFailure(configPath_, first);
      publisher_.Publish("waiting", said_);
    }
  }

  void FilesChanged() override {
    const bool onAir = loop_.Running();
    const char* const consequence = onAir ? "the table on the air stays" : "still nothing is sent";
    // Once on the air the version goes on from there, as the window's reload.
    const ChannelListLoad load =
        ReadFileIntoTable(configPath_, table_, messages_, read_,
                          onAir ? VersionAfterRead::kKeepOnAir : VersionAfterRead::kFromFile);
    ++loads_;
    if (load.partial) {
      SayPartial(err_, configPath_, read_, consequence);
      said_ = configPath_ + " was read only in part; " + consequence;
      return;
    }
    if (!load.Loaded()) {
      SayCannotLoad(err_, configPath_, load, consequence);
      said_ = DescribeLoadFailure(configPath_, load) + "; " + consequence;
      return;
    }
    SayLoaded(console_, configPath_, load, table_);
    if (onAir) {
      said_ = OnAirText();
      loop_.Wake();  // a new send period takes effect at once
    } else {
      StartLoop();
    }
  }

  void Stop() override {
    loop_.Stop();
    publisher_.Publish("stopped", "stopped");
  }

  platform::ServiceState Poll() override {
    const bool waiting = !loop_.Running();  // for a good file, on purpose
    if (waiting) publisher_.Refresh();
    // On the air, the loop's thread says STATUS= each time a figure changes.
    return {.loadsDone = loads_, .status = said_, .workerTellsStatus = true, .idle = waiting};
  }

 private:
  // A record of what was sent that cannot be read keeps the air silent, said
  // where the operator looks, until it is mended and a SIGHUP comes.
  void StartLoop() {
    if (loop_.Start()) {
      said_ = OnAirText();
      return;
    }
    said_ = "nothing is sent: " + loop_.Refusal();
    publisher_.Publish("waiting", said_);
  }

  BroadcastOptions Options() {
    BroadcastOptions options;
    options.afterCycle = &onCycle_;
    options.sentRecord = &sentRecord_;
    return options;
  }
  std::string OnAirText() const {
    return "on air: " + std::to_string(table_.Snapshot().Count()) + " channels loaded";
  }

  std::string configPath_;
  platform::ConsoleLog& console_;
  std::FILE* err_;
  StderrMessages messages_;
  QuietLog quiet_;
  SystemLocalClock clock_;
  ChannelTable table_;
  files::StatusPublisher publisher_;
  SystemdOnCycle onCycle_;
  files::SentRecord sentRecord_;
  BroadcastLoop loop_;
  ChannelListRead read_;
  std::uint64_t loads_ = 0;
  std::string said_;  // what the last load told READY=1
};

}  // namespace

std::string ConfigPathOf(const CommandLine& options) {
  const std::string folder = platform::ResolveDataDirectory("tidewell", options.dataDir, stderr);
  return platform::JoinPath(folder, std::string(kChannelListFileName));
}

int RunHeadless(const CommandLine& options, platform::SignalWaiter& signals, std::FILE* err) {
  const std::string configPath = ConfigPathOf(options);
  platform::ConsoleLog console("tidewell");
  platform::SystemdNotifier systemd;
  TidewellService work(configPath, options, console, systemd, err);
  platform::HeadlessService service({"tidewell", configPath, configPath + " changed; reading it again", err},
                                    signals, systemd, console, platform::FollowerIf(options.follow));
  return service.Run(work);
}

}  // namespace tidewell
