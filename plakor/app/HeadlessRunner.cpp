#include "app/HeadlessRunner.h"

#include <atomic>
#include <chrono>

#include "cli/ArgumentParser.h"
#include "engine/CSendThread.h"
#include "engine/Pacer.h"
#include "engine/SendLoop.h"
#include "engine/StreamBuilder.h"
#include "platform/DataDirectory.h"
#include "files/BoundedFileReader.h"
#include "files/DataFolderLock.h"
#include "platform/ExecutableDirectory.h"
#include "platform/QueuedLineWriter.h"
#include "platform/SignalWaiter.h"
#include "platform/SystemdNotifier.h"
#include "sink/FileDatagramSink.h"
#include "sink/Ipv4Address.h"

namespace plakor {
namespace {

constexpr auto kSignalPoll = std::chrono::milliseconds(200);  // how soon an ended run is explained
constexpr const char* kWaitHint = "send SIGHUP to read it again, SIGINT or SIGTERM to quit";

// Why a run sends nothing, in plain words; empty while it is fine.
std::string WhyNothingIsSent(RunOutcome outcome, const std::string& configPath) {
  switch (outcome) {
    case RunOutcome::kConfigUnreadable: {
      std::string bytes;
      const files::ReadOutcome read = files::ReadWholeFile(configPath, files::kMaxDataFileBytes, bytes);
      return "nothing is sent: " +
             (read.Ok() ? configPath + " cannot be read" : read.Describe(configPath));
    }
    case RunOutcome::kNoAdCount:
      return "nothing is sent: " + configPath + " has no usable total_pic in [system]";
    case RunOutcome::kNothingToSend:
      return "nothing is sent: no ad of " + configPath +
             " could be built (see the status lines above)";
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

// What the stream holds in its own buffer goes out before the queued lines.
int FlushedDescriptor(std::FILE* out) {
  std::fflush(out);
  return ::fileno(out);
}

// The sending thread vouches for itself to systemd's watchdog.
class WatchdogOnProgress final : public SendProgress {
 public:
  explicit WatchdogOnProgress(platform::SystemdNotifier& notifier) : notifier_(notifier) {}
  void Sent(std::size_t) override { notifier_.WatchdogTick(); }

 private:
  platform::SystemdNotifier& notifier_;
};

// Prints straight away; for the single-threaded dump.
class DirectStatusPrinter final : public platform::LineSink {
 public:
  explicit DirectStatusPrinter(std::FILE* out) : out_(out) {}
  void AddLine(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
  }

 private:
  std::FILE* out_;
};

}  // namespace

std::string DataFolderOf(const CommandLine& options) {
  return platform::ResolveDataDirectory("plakor", options.dataDir, stderr);
}

int RunHeadless(const CommandLine& options, platform::SignalWaiter& signals, std::FILE* out,
                std::FILE* err) {
  const std::string folder = DataFolderOf(options);
  const auto lock =
      files::ClaimDataFolder(platform::JoinPath(folder, std::string(kConfigFileName)), "plakor", err);
  if (!lock) return 1;

  platform::QueuedLineWriter status(FlushedDescriptor(out), "status lines");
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

  start();
  for (;;) {
    switch (signals.Wait(kSignalPoll)) {
      case platform::SignalRequest::kStop:
        stop();
        status.Flush(platform::QueuedLineWriter::kCloseBound);
        return 0;
      case platform::SignalRequest::kReload:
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
    // Waiting on purpose (nothing to send, or a rate of 0): no sending
    // thread to vouch.
    if (outcome != RunOutcome::kSending || engine.OnAirNow().datagramsPerSecond == 0) {
      systemd.WatchdogTick();
    }
    if (!explained) {
      const std::string why = WhyNothingIsSent(engine.Outcome(), engine.ConfigPath());
      if (!why.empty()) {
        // After the status lines that tell which ads failed.
        status.Flush(platform::QueuedLineWriter::kCloseBound);
        std::fprintf(err, "plakor: %s; %s\n", why.c_str(), kWaitHint);
        std::fflush(err);
        explained = true;
      }
    }
  }
}

int RunDumpTs(const CommandLine& options, std::FILE* out, std::FILE* err) {
  const std::string folder = DataFolderOf(options);
  const std::string configPath = platform::JoinPath(folder, std::string(kConfigFileName));
  const IniSnapshot config = IniSnapshot::FromFile(configPath);
  FilePictureReader pictures(folder);
  DirectStatusPrinter status(out);
  AdStream stream;
  const StreamBuildOutcome built = BuildAdStream(config, pictures, stream, &status);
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
  SendStreamPass(stream, file, counter, unpaced, stop, &status);
  if (!file.Close()) {
    std::fprintf(err, "plakor: %s\n",
                 cli::FileErrorText("cannot write", options.dumpFile, file.Error()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace plakor
