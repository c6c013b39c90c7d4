#include "plakor/app/HeadlessRunner.h"

#include <string>
#include <vector>

#include "plakor/app/FollowedFiles.h"
#include "plakor/app/SendingDigest.h"
#include "common/cli/ArgumentParser.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/engine/CSendThread.h"
#include "plakor/engine/RunLines.h"
#include "plakor/engine/StreamBuilder.h"
#include "common/platform/DataDirectory.h"
#include "common/files/StatusFile.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/ConsoleLog.h"
#include "common/platform/HeadlessService.h"
#include "common/platform/OperatorStreams.h"
#include "common/platform/QueuedLineWriter.h"
#include "common/platform/SignalWaiter.h"
#include "common/platform/SystemdNotifier.h"
#include "common/sink/Ipv4Address.h"

namespace plakor {
namespace {

constexpr const char* kWaitHint = "send SIGHUP to read it again, SIGINT or SIGTERM to quit";
constexpr const char* kFollowLine = "The data files changed; reading them again";

// The engine as the headless service's work.
class PlakorService final : public platform::ServiceWork, private SendProgress {
 public:
  PlakorService(const std::string& folder, const CommandLine& options, platform::ConsoleLog& status,
                platform::SystemdNotifier& systemd, std::FILE* err)
      : folder_(folder),
        configFile_(platform::JoinPath(folder, std::string(kConfigFileName))),
        publisher_(platform::JoinPath(folder, std::string(kSenderStatusFileName)), "plakor", err),
        status_(status),
        err_(err),
        systemd_(systemd),
        digest_(status),
        engine_(folder) {
    // The "Sending :" line per ad and pass only with --verbose; else each ad once and a summary a minute.
    engine_.SetStatusLineTarget(options.verbose ? static_cast<platform::LineSink&>(status_) : digest_);
    engine_.SetSendProgress(this);
    engine_.SetSendingAdapter(sink::ApplyAdapterText(options.adapter, sink::kAnyAddress));
  }

  const std::string& ConfigFile() const { return configFile_; }

  std::vector<std::string> FollowedFiles() override { return plakor::FollowedFiles(folder_); }

  void Start() override {
    status_.AddLine(kStartLine);
    explained_ = false;
    if (!engine_.Start()) {
      std::fprintf(err_, "plakor: the sending thread could not be started; %s\n", kWaitHint);
      explained_ = true;
    }
  }

  void FilesChanged() override {
    if (engine_.Outcome() == RunOutcome::kSending) {
      // The ads on the air stay until the new ones are built.
      status_.AddLine(kReloadLine);
      engine_.ReloadOnAir();
    } else {
      Stop();
      Start();
    }
  }

  void Stop() override {
    status_.AddLine(kStopLine);
    engine_.Stop();
    Publish("stopped", "stopped");
  }

  platform::ServiceState Poll() override {
    const RunOutcome outcome = engine_.Outcome();
    platform::ServiceState state;
    state.loadsDone = engine_.LoadsDone();
    state.loading = outcome == RunOutcome::kBuilding;
    state.status = StatusText();
    // Waiting on purpose (nothing to send, or a rate of 0): no sending
    // thread to vouch.
    state.idle = outcome != RunOutcome::kSending || engine_.OnAirNow().datagramsPerSecond == 0;
    if (state.loadsDone != 0) Publish(outcome == RunOutcome::kSending ? "sending" : "waiting", state.status);
    ExplainOnce();
    return state;
  }

 private:
  // The sending thread vouches for itself to systemd's watchdog.
  void Sent(std::size_t) override { systemd_.WatchdogTick(); }

  // What systemd's STATUS= says: what is on the air, or why nothing is.
  std::string StatusText() const {
    const RunOutcome outcome = engine_.Outcome();
    if (outcome == RunOutcome::kBuilding || outcome == RunOutcome::kNotStarted) {
      return std::string("loading ") + engine_.ConfigPath();
    }
    if (outcome != RunOutcome::kSending) {
      return DescribeRunOutcome(outcome, engine_.ConfigPath(), OutcomeReader::kConsole);
    }
    std::string text = DescribeOnAir(engine_.OnAirNow());
    const std::string problem = engine_.ReloadProblem();
    if (!problem.empty()) text += "; reload refused: " + problem;
    const std::string other = engine_.OtherSenderNote();
    if (!other.empty()) text += "; " + other;
    return text;
  }

  // The same, for a window beside the service: a file of its own, never the catalogue.
  void Publish(std::string_view state, const std::string& text) {
    const CSendThread::OnAir onAir = engine_.OnAirNow();
    // The failures STATUS= names: a run that cannot send, a refused reload,
    // another sender on the group and PID.
    const RunOutcome outcome = engine_.Outcome();
    const bool runFailed = state != "stopped" && outcome != RunOutcome::kSending &&
                           outcome != RunOutcome::kBuilding && outcome != RunOutcome::kNotStarted;
    const std::string reloadRefused = engine_.ReloadProblem();
    const std::string otherSender = engine_.OtherSenderNote();
    const int failures = (runFailed ? 1 : 0) + (reloadRefused.empty() ? 0 : 1) + (otherSender.empty() ? 0 : 1);
    publisher_.Publish(state, text, {{"ads", std::to_string(onAir.ads)},
                                     {"version", std::to_string(onAir.version)},
                                     {"datagrams_per_second", std::to_string(onAir.datagramsPerSecond)},
                                     {"failures", std::to_string(failures)},
                                     {"reload_refused", reloadRefused},
                                     {"other_sender", otherSender}});
  }

  // Why a run ended or never sent, once per start.
  void ExplainOnce() {
    if (explained_) return;
    const std::string why = DescribeRunOutcome(engine_.Outcome(), engine_.ConfigPath(), OutcomeReader::kConsole);
    if (why.empty()) return;
    // After the warnings that tell which ads failed.
    status_.Flush(platform::QueuedLineWriter::kCloseBound);
    std::fprintf(err_, "plakor: %s; %s\n", why.c_str(), kWaitHint);
    std::fflush(err_);
    explained_ = true;
  }

  std::string folder_;
  std::string configFile_;
  files::StatusPublisher publisher_;
  platform::ConsoleLog& status_;
  std::FILE* err_;
  platform::SystemdNotifier& systemd_;
  // Made before the engine and gone after it: its threads write to it.
  SendingDigest digest_;
  CSendThread engine_;
  bool explained_ = false;
};

}  // namespace

std::string DataFolderOf(const CommandLine& options) {
  return platform::ResolveDataDirectory("plakor", options.dataDir, stderr);
}

int RunHeadless(const CommandLine& options, platform::SignalWaiter& signals, std::FILE* err) {
  const std::string folder = DataFolderOf(options);
  platform::ConsoleLog status("plakor");
  platform::SystemdNotifier systemd;
  PlakorService work(folder, options, status, systemd, err);
  platform::HeadlessService service({"plakor", work.ConfigFile(), kFollowLine, err}, signals, systemd,
                                    status, platform::FollowerIf(options.follow));
  return service.Run(work);
}

}  // namespace plakor
