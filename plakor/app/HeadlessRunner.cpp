#include "plakor/app/HeadlessRunner.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "plakor/app/FollowedFiles.h"
#include "common/cli/ArgumentParser.h"
#include "plakor/config/AdConfigKeys.h"
#include "plakor/config/CIniFile.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/CSendThread.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/SendLoop.h"
#include "plakor/engine/StreamBuilder.h"
#include "common/platform/DataDirectory.h"
#include "common/files/BoundedFileReader.h"
#include "common/files/DataFolderLock.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/ConsoleLog.h"
#include "common/platform/FileChangeFollower.h"
#include "common/platform/OperatorStreams.h"
#include "common/platform/QueuedLineWriter.h"
#include "common/platform/SignalWaiter.h"
#include "common/platform/SystemdNotifier.h"
#include "common/sink/FileDatagramSink.h"
#include "common/ts/SectionPacketizer.h"
#include "common/sink/Ipv4Address.h"

namespace plakor {
namespace {

constexpr auto kSignalPoll = std::chrono::milliseconds(200);  // how soon an ended run is explained
constexpr const char* kWaitHint = "send SIGHUP to read it again, SIGINT or SIGTERM to quit";
constexpr const char* kFollowLine = "The data files changed; reading them again";

// The total_pic text of a file that was read, for the message that says
// why it is not usable.
std::string TotalPicText(const std::string& configPath) {
  const IniSnapshot config = IniSnapshot::FromFile(configPath);
  int code = CIniFile::kOk;
  const std::string text = config.GetString(adkey::kSystemSection, adkey::kTotalPic, code);
  return code == CIniFile::kOk ? text : std::string();
}

// Why a run sends nothing, in plain words; empty while it is fine.
std::string WhyNothingIsSent(RunOutcome outcome, const std::string& configPath) {
  switch (outcome) {
    case RunOutcome::kConfigUnreadable: {
      std::string bytes;
      const files::ReadOutcome read = files::ReadWholeFile(configPath, files::kMaxDataFileBytes, bytes);
      return "nothing is sent: " +
             (read.Ok() ? configPath + " cannot be read" : read.Describe(configPath));
    }
    case RunOutcome::kNoAdCount: {
      const std::string total = TotalPicText(configPath);
      if (total.empty()) return "nothing is sent: " + configPath + " has no total_pic in [system]";
      return "nothing is sent: total_pic=" + total + " in " + configPath +
             " is out of range (0 to 255 ads)";
    }
    case RunOutcome::kNothingToSend:
      return "nothing is sent: no ad of " + configPath +
             " could be built (see the warnings above)";
    case RunOutcome::kNotStarted:
    case RunOutcome::kBuilding:
    case RunOutcome::kSending:
      break;
  }
  return {};
}

// What a run would do with this build.
RunOutcome OutcomeOfBuild(StreamBuildOutcome built, const AdStream& stream) {
  switch (built) {
    case StreamBuildOutcome::kConfigUnreadable:
      return RunOutcome::kConfigUnreadable;
    case StreamBuildOutcome::kNoAdCount:
      return RunOutcome::kNoAdCount;
    case StreamBuildOutcome::kStopped:  // the dump is never stopped
    case StreamBuildOutcome::kBuilt:
      break;
  }
  return stream.HasSections() ? RunOutcome::kSending : RunOutcome::kNothingToSend;
}

// The dump's worker lines: its per-ad status lines are not wanted (standard
// output may carry the stream itself), its problems go to standard error.
class DumpLog final : public platform::LineSink {
 public:
  void AddLine(std::string_view) override {}
  void AddNotice(std::string_view line) override { platform::WarnOnStderr("plakor", line); }
};

std::size_t SectionCount(const AdStream& stream) {
  std::size_t sections = 0;
  for (const AdSlot& slot : stream.ads) sections += slot.sectionStarts.size();
  return sections;
}

// The sending thread vouches for itself to systemd's watchdog.
class WatchdogOnProgress final : public SendProgress {
 public:
  explicit WatchdogOnProgress(platform::SystemdNotifier& notifier) : notifier_(notifier) {}
  void Sent(std::size_t) override { notifier_.WatchdogTick(); }

 private:
  platform::SystemdNotifier& notifier_;
};

std::size_t LoadedAds(const AdStream& stream) {
  std::size_t ads = 0;
  for (const AdSlot& slot : stream.ads) ads += slot.loaded ? 1 : 0;
  return ads;
}

}  // namespace

std::string DataFolderOf(const CommandLine& options) {
  return platform::ResolveDataDirectory("plakor", options.dataDir, stderr);
}

int RunHeadless(const CommandLine& options, platform::SignalWaiter& signals, std::FILE* err) {
  const std::string folder = DataFolderOf(options);
  const auto lock =
      files::ClaimDataFolder(platform::JoinPath(folder, std::string(kConfigFileName)), "plakor", err);
  if (!lock) return 1;

  platform::ConsoleLog status("plakor");
  platform::SystemdNotifier systemd;
  WatchdogOnProgress watchdog(systemd);
  CSendThread engine(folder);
  engine.SetStatusLineTarget(&status);
  engine.SetSendProgress(&watchdog);
  // What systemd's STATUS= says: what is on the air, or why nothing is.
  const auto statusText = [&] {
    const RunOutcome outcome = engine.Outcome();
    if (outcome == RunOutcome::kBuilding || outcome == RunOutcome::kNotStarted) {
      return std::string("loading ") + engine.ConfigPath();
    }
    if (outcome != RunOutcome::kSending) return WhyNothingIsSent(outcome, engine.ConfigPath());
    std::string text = DescribeOnAir(engine.OnAirNow());
    const std::string problem = engine.ReloadProblem();
    if (!problem.empty()) text += "; reload refused: " + problem;
    const std::string other = engine.OtherSenderNote();
    if (!other.empty()) text += "; " + other;
    return text;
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
        status.Flush(platform::QueuedLineWriter::kCloseBound);
        return 0;
      case platform::SignalRequest::kReload:
        systemd.Reloading("reloading " + engine.ConfigPath());
        follow();  // the pictures named may have changed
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
    // Waiting on purpose (nothing to send, or a rate of 0): no sending
    // thread to vouch.
    if (outcome != RunOutcome::kSending || engine.OnAirNow().datagramsPerSecond == 0) {
      systemd.WatchdogTick();
    }
    if (!explained) {
      const std::string why = WhyNothingIsSent(engine.Outcome(), engine.ConfigPath());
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

int RunDumpTs(const CommandLine& options, std::FILE* err) {
  const std::string folder = DataFolderOf(options);
  const std::string configPath = platform::JoinPath(folder, std::string(kConfigFileName));
  const bool toStdout = options.dumpFile == sink::FileDatagramSink::kStandardOutput;
  if (toStdout && ::isatty(STDOUT_FILENO)) {
    std::fprintf(err, "plakor: standard output is a terminal; redirect it or name a file\n");
    return 1;
  }
  const IniSnapshot config = IniSnapshot::FromFile(configPath);
  FilePictureReader pictures(folder);
  DumpLog log;
  AdStream stream;
  const StreamBuildOutcome built = BuildAdStream(config, pictures, stream, &log);
  const RunOutcome outcome = OutcomeOfBuild(built, stream);
  if (outcome != RunOutcome::kSending) {
    std::fprintf(err, "plakor: %s\n", WhyNothingIsSent(outcome, configPath).c_str());
    return 1;
  }

  sink::FileDatagramSink file(options.dumpFile);
  if (!file.IsOpen()) {
    std::fprintf(err, "plakor: %s\n",
                 cli::FileErrorText("cannot create", options.dumpFile, file.Error()).c_str());
    return 1;
  }
  ts::ContinuityCounter counter;  // a fresh program's counter: 0
  const std::atomic<bool> stop{false};
  Pacer unpaced(nullptr, stream.settings.rate, stop);
  SendStreamPass(stream, file, counter, unpaced, stop, &log);
  const std::string where = toStdout ? "standard output" : options.dumpFile;
  if (!file.Close()) {
    std::fprintf(err, "plakor: %s\n",
                 cli::FileErrorText("cannot write", where, file.Error()).c_str());
    return 1;
  }
  std::fprintf(err, "%splakor: wrote %llu packets, %zu sections, %zu ads to %s\n",
               platform::PriorityPrefix(platform::Priority::kStatus).c_str(),
               static_cast<unsigned long long>(file.BytesWritten() / ts::kPacketBytes),
               SectionCount(stream), LoadedAds(stream), where.c_str());
  std::fflush(err);
  return 0;
}

}  // namespace plakor
