#include "plakor/app/HeadlessRunner.h"

#include <atomic>
#include <chrono>
#include <optional>

#include <unistd.h>

#include "plakor/app/FollowedFiles.h"
#include "plakor/app/SendingDigest.h"
#include "common/cli/ArgumentParser.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/engine/CSendThread.h"
#include "plakor/engine/StreamBuilder.h"
#include "common/platform/DataDirectory.h"
#include "common/files/DataFolderLock.h"
#include "common/files/StatusFile.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/ConsoleLog.h"
#include "common/platform/FileChangeFollower.h"
#include "common/platform/OperatorStreams.h"
#include "common/platform/QueuedLineWriter.h"
#include "common/platform/SignalWaiter.h"
#include "common/platform/SystemdNotifier.h"
#include "common/sink/Ipv4Address.h"

namespace plakor {
namespace {

constexpr auto kSignalPoll = std::chrono::milliseconds(200);  // how soon an ended run is explained
constexpr const char* kWaitHint = "send SIGHUP to read it again, SIGINT or SIGTERM to quit";
constexpr const char* kFollowLine = "The data files changed; reading them again";

// The sending thread vouches for itself to systemd's watchdog.
class WatchdogOnProgress final : public SendProgress {
 public:
  explicit WatchdogOnProgress(platform::SystemdNotifier& notifier) : notifier_(notifier) {}
  void Sent(std::size_t) override { notifier_.WatchdogTick(); }

 private:
  platform::SystemdNotifier& notifier_;
};

}  // namespace

std::string DataFolderOf(const CommandLine& options) {
  return platform::ResolveDataDirectory("plakor", options.dataDir, stderr);
}

int RunHeadless(const CommandLine& options, platform::SignalWaiter& signals, std::FILE* err) {
  const std::string folder = DataFolderOf(options);
  const std::string configFile = platform::JoinPath(folder, std::string(kConfigFileName));
  auto lock = files::ClaimDataFolder(configFile, "plakor", err);
  if (!lock) return 1;

  platform::ConsoleLog status("plakor");
  platform::SystemdNotifier systemd;
  WatchdogOnProgress watchdog(systemd);
  CSendThread engine(folder);
  // The "Sending :" line per ad and pass only with --verbose; else each ad once and a summary a minute.
  SendingDigest digest(status);
  engine.SetStatusLineTarget(options.verbose ? static_cast<platform::LineSink*>(&status) : &digest);
  engine.SetSendProgress(&watchdog);
  // What systemd's STATUS= says: what is on the air, or why nothing is.
  const auto statusText = [&] {
    const RunOutcome outcome = engine.Outcome();
    if (outcome == RunOutcome::kBuilding || outcome == RunOutcome::kNotStarted) {
      return std::string("loading ") + engine.ConfigPath();
    }
    if (outcome != RunOutcome::kSending) {
      return DescribeRunOutcome(outcome, engine.ConfigPath(), OutcomeReader::kConsole);
    }
    std::string text = DescribeOnAir(engine.OnAirNow());
    const std::string problem = engine.ReloadProblem();
    if (!problem.empty()) text += "; reload refused: " + problem;
    const std::string other = engine.OtherSenderNote();
    if (!other.empty()) text += "; " + other;
    return text;
  };
  // The same, for a window beside the service: a file of its own, never the catalogue.
  const std::string statusPath = platform::JoinPath(folder, std::string(kSenderStatusFileName));
  std::string published;
  auto publishedAt = std::chrono::steady_clock::time_point();
  bool statusFailureSaid = false;
  const auto publish = [&](std::string_view state, const std::string& text) {
    // Rewritten now and then even when unchanged: a file left to age tells
    // a reader that this process died without writing state=stopped.
    const auto now = std::chrono::steady_clock::now();
    if (text == published && now - publishedAt < files::kStatusRefreshEvery) return;
    published = text;
    publishedAt = now;
    const CSendThread::OnAir onAir = engine.OnAirNow();
    // The failures STATUS= names: a run that cannot send, a refused reload,
    // another sender on the group and PID.
    const RunOutcome outcome = engine.Outcome();
    const bool runFailed = state != "stopped" && outcome != RunOutcome::kSending &&
                           outcome != RunOutcome::kBuilding && outcome != RunOutcome::kNotStarted;
    const std::string reloadRefused = engine.ReloadProblem();
    const std::string otherSender = engine.OtherSenderNote();
    const int failures = (runFailed ? 1 : 0) + (reloadRefused.empty() ? 0 : 1) + (otherSender.empty() ? 0 : 1);
    const files::SaveOutcome saved = files::WriteStatusFile(statusPath, {{"program", "plakor"},
                                        {"pid", std::to_string(::getpid())},
                                        {"state", std::string(state)},
                                        {"status", text},
                                        {"ads", std::to_string(onAir.ads)},
                                        {"version", std::to_string(onAir.version)},
                                        {"datagrams_per_second", std::to_string(onAir.datagramsPerSecond)},
                                        {"failures", std::to_string(failures)},
                                        {"reload_refused", reloadRefused},
                                        {"other_sender", otherSender}});
    // Said once: a window beside this sender cannot show what it sends.
    if (!saved.Ok() && !statusFailureSaid) {
      statusFailureSaid = true;
      std::fprintf(err, "plakor: %s\n", saved.Describe(statusPath).c_str());
    }
  };
  std::uint64_t loadsTold = 0;
  engine.SetSendingAdapter(sink::ApplyAdapterText(options.adapter, sink::kAnyAddress));

  bool explained = false;
  const auto start = [&] {
    status.AddLine(kStartLine);
    explained = false;
    if (!engine.Start()) {
      std::fprintf(err, "plakor: the sending thread could not be started; %s\n", kWaitHint);
      explained = true;
    }
  };
  const auto stop = [&] {
    status.AddLine(kStopLine);
    engine.Stop();
  };

  // --follow: a change of the files read, once they are quiet, is a SIGHUP.
  std::optional<platform::FileChangeFollower> follower;
  const auto follow = [&] {
    if (!follower) return;
    follower->Follow(FollowedFiles(folder));
    if (!follower->Error().empty()) std::fprintf(err, "plakor: %s\n", follower->Error().c_str());
  };
  if (options.follow) follower.emplace();
  follow();

  start();
  for (;;) {
    platform::SignalRequest request =
        signals.Wait(follower ? follower->NextCheck(kSignalPoll) : kSignalPoll);
    if (request == platform::SignalRequest::kNone && follower && follower->ChangedAndQuiet()) {
      status.AddLine(kFollowLine);
      request = platform::SignalRequest::kReload;
    }
    switch (request) {
      case platform::SignalRequest::kStop:
        stop();
        publish("stopped", "stopped");
        status.Flush(platform::QueuedLineWriter::kCloseBound);
        return 0;
      case platform::SignalRequest::kReload:
        follow();  // the pictures named may have changed, the folder's name may lead elsewhere
        // A release switch of the folder: the guard goes with it, or nothing is read there.
        if (!files::MoveWithDataFolder(*lock, configFile, "plakor", err)) break;
        systemd.Reloading("reloading " + engine.ConfigPath());
        if (engine.Outcome() == RunOutcome::kSending) {
          // The ads on the air stay until the new ones are built.
          status.AddLine(kReloadLine);
          engine.Reload();
        } else {
          stop();
          start();
        }
        break;
      case platform::SignalRequest::kNone:
        break;
    }
    // Ready once a load is over (signals are handled from the start).
    const std::uint64_t loads = engine.LoadsDone();
    const RunOutcome outcome = engine.Outcome();
    if (loads != loadsTold && outcome != RunOutcome::kBuilding) {
      loadsTold = loads;
      systemd.Ready(statusText());
    } else if (loadsTold != 0) {
      systemd.Status(statusText());
    }
    if (loadsTold != 0) publish(outcome == RunOutcome::kSending ? "sending" : "waiting", statusText());
    // Waiting on purpose (nothing to send, or a rate of 0): no sending
    // thread to vouch.
    if (outcome != RunOutcome::kSending || engine.OnAirNow().datagramsPerSecond == 0) {
      systemd.WatchdogTick();
    }
    if (!explained) {
      const std::string why =
          DescribeRunOutcome(engine.Outcome(), engine.ConfigPath(), OutcomeReader::kConsole);
      if (!why.empty()) {
        // After the warnings that tell which ads failed.
        status.Flush(platform::QueuedLineWriter::kCloseBound);
        std::fprintf(err, "plakor: %s; %s\n", why.c_str(), kWaitHint);
        std::fflush(err);
        explained = true;
      }
    }
  }
}

}  // namespace plakor
