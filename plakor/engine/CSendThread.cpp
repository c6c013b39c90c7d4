#include "plakor/engine/CSendThread.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <system_error>

#include "plakor/config/AdConfigFile.h"
#include "plakor/config/AdConfigKeys.h"
#include "common/files/BoundedFileReader.h"
#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/GroupWatch.h"
#include "plakor/engine/SendLoop.h"
#include "plakor/engine/SentContentRecord.h"
#include "plakor/engine/VersionRule.h"
#include "common/platform/ExecutableDirectory.h"
#include "common/platform/LineSink.h"
#include "common/sink/Ipv4Address.h"
#include "common/ts/SectionPacketizer.h"

namespace plakor {
namespace {

constexpr int kBuilderNice = 10;  // a reload's build yields to the sending

// The sending thread sleeps most of the time and then has a few
// microseconds of work that is due now. Asking the scheduler for short
// slices (an unprivileged request since Linux 6.12; ignored before) lets
// it take a processor from a busy thread as soon as it wakes, instead of
// after that thread's slice of some milliseconds.
void AskForShortSlices() {
  struct SchedAttr {  // the kernel's struct sched_attr, first version
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
  };
  constexpr std::uint64_t kSliceNs = 100'000;  // the least the kernel takes
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  if (errno != 0) return;
  SchedAttr attr{};
  attr.size = sizeof attr;
  attr.policy = SCHED_OTHER;
  attr.nice = nice;
  attr.runtime = kSliceNs;
  ::syscall(SYS_sched_setattr, 0, &attr, 0);  // a refusal leaves the usual slices
}

// The configuration read whole: never a file half rewritten by an editor at work.
bool ReadConfigWhole(const std::string& path, std::string& bytes) {
  return files::ReadWholeFileSteady(path, files::kMaxDataFileBytes, bytes).Ok();
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

CSendThread::CSendThread(std::string dataFolder)
    : dataFolder_(std::move(dataFolder)),
      ownClock_(std::make_unique<platform::SteadyStoppableWait>()),
      clock_(*ownClock_),
      sinkFactory_(sink::MakeUdpSocket),
      readConfig_(ReadConfigWhole),
      pictures_(dataFolder_),
      watchGroup_(true) {}

CSendThread::CSendThread(std::string dataFolder, platform::StoppableWait& clock,
                         SinkFactory sinkFactory)
    : dataFolder_(std::move(dataFolder)),
      clock_(clock),
      sinkFactory_(std::move(sinkFactory)),
      readConfig_(ReadConfigWhole),
      pictures_(dataFolder_) {}

CSendThread::~CSendThread() { Stop(); }

std::string CSendThread::ConfigPath() const {
  return platform::JoinPath(dataFolder_, std::string(kConfigFileName));
}

bool CSendThread::Start() {
  if (worker_.joinable()) Stop();
  stopRequest_.store(false);
  clock_.Rearm();
  outcome_.store(RunOutcome::kBuilding);
  {
    // A new run has nothing on the air until it builds: a run that fails
    // must not be taken for the last one's ads.
    std::lock_guard lock(onAirMutex_);
    onAir_ = {};
  }
  sendFailure_.Clear();
  try {
    worker_ = std::thread([this] { EngineThreadMain(); });
  } catch (const std::system_error&) {
    outcome_.store(RunOutcome::kNotStarted);
    return false;
  }
  return true;
}

void CSendThread::Stop() {
  stopRequest_.store(true);
  clock_.Stop();
  {
    std::lock_guard lock(reloadMutex_);  // a reload waiting for its hand-over ends
    storeTaken_.notify_all();
  }
  if (builder_.joinable()) builder_.join();
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(reloadMutex_);
  builderRunning_ = false;
  reloadAgain_ = false;
  offered_.reset();
  retired_.reset();
  handOver_.store(false);
}

bool CSendThread::Reload() {
  if (!worker_.joinable() || stopRequest_.load() || outcome_.load() != RunOutcome::kSending ||
      OnAirNow().datagramsPerSecond == 0) {
    return Start();  // nothing on the air to keep, or a rate of 0 that never reaches a switch
  }
  std::lock_guard lock(reloadMutex_);
  if (builderRunning_) {
    reloadAgain_ = true;
    return true;
  }
  if (builder_.joinable()) builder_.join();  // over already
  builderRunning_ = true;
  try {
    builder_ = std::thread([this] { BuildBeside(); });
  } catch (const std::system_error&) {
    builderRunning_ = false;
    reloadProblem_ = "the reload thread could not be started";
    return false;
  }
  return true;
}

std::optional<std::uint8_t> CSendThread::FileVersionAtLastBuild() const {
  const int version = fileVersionAtBuild_.load();
  if (version == kNoFileVersion) return std::nullopt;
  return static_cast<std::uint8_t>(version);
}

std::string CSendThread::ReloadProblem() const {
  std::lock_guard lock(reloadMutex_);
  return reloadProblem_;
}

CSendThread::OnAir CSendThread::OnAirNow() const {
  std::lock_guard lock(onAirMutex_);
  return onAir_;
}

std::string DescribeOnAir(const CSendThread::OnAir& onAir) {
  std::string text = "on air: " + std::to_string(onAir.ads) + (onAir.ads == 1 ? " ad" : " ads") +
                     ", ad_version " + std::to_string(onAir.version) + ", " +
                     std::to_string(onAir.datagramsPerSecond) + " datagrams/s";
  if (onAir.datagramsPerSecond > 0) {
    const auto perSecond = static_cast<std::uint64_t>(onAir.datagramsPerSecond);
    text += ", one pass " + std::to_string((onAir.datagramsPerPass + perSecond - 1) / perSecond) + " s";
  }
  return text;
}

void CSendThread::SetOnAir(const AdStream& stream) {
  OnAir now;
  for (const AdSlot& slot : stream.ads) {
    if (!slot.loaded || slot.SectionCount() == 0) continue;
    ++now.ads;
    for (int k = 0; k < slot.SectionCount(); ++k) {
      const std::uint64_t packets = ts::PacketCountForSection(slot.Section(k).size());
      now.datagramsPerPass +=
          kRepetitions * ((packets + kPacketsPerDatagram - 1) / kPacketsPerDatagram);
    }
  }
  now.version = stream.settings.version;
  watchedPid_.store(stream.settings.pid);
  now.datagramsPerSecond = DatagramsPerSecond(stream.settings.rate);
  std::lock_guard lock(onAirMutex_);
  onAir_ = now;
}

std::string CSendThread::OtherSenderNote() const {
  std::lock_guard lock(onAirMutex_);
  return otherSender_;
}

void CSendThread::WatchGroup(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress,
                             sockaddr_in own) {
  constexpr int kWatchSliceMs = 100;  // how soon the listener sees the stop request
  GroupWatch watch;
  const std::string where = sink::FormatIpv4(group) + ":" + std::to_string(port);
  const std::string failed = watch.Open(group, port, interfaceAddress);
  if (!failed.empty()) {
    status_->AddLine("Cannot listen on " + where + " for another sender: " + failed);
    return;
  }
  while (!stopRequest_.load()) {
    const std::uint16_t pid = watchedPid_.load();
    const auto from = watch.Watch(pid, own, kWatchSliceMs);
    if (!from) continue;
    const std::string note = "another sender is on " + where + " with PID " +
                             std::to_string(pid & ts::kPidMask) + ", from " +
                             FormatEndpoint(*from) + ": boxes get both streams mixed";
    {
      std::lock_guard lock(onAirMutex_);
      otherSender_ = note;
    }
    status_->AddLine("Warning: " + note);
    return;  // said once a run
  }
}

void CSendThread::ProgressCount::Sent(std::size_t datagrams) {
  engine_.datagramsSent_.fetch_add(datagrams, std::memory_order_relaxed);
  if (engine_.progressHook_ != nullptr) engine_.progressHook_->Sent(datagrams);
}

void CSendThread::BuildBeside() {
  // The sending thread goes first when the two want the same processor.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBuilderNice);
  const std::string configPath = ConfigPath();
  for (;;) {
    {
      std::lock_guard lock(reloadMutex_);
      reloadAgain_ = false;
    }
    auto fresh = std::make_unique<AdStream>();
    std::string bytes;
    const IniSnapshot config =
        readConfig_(configPath, bytes) ? IniSnapshot::FromBytes(bytes) : IniSnapshot::Unreadable();
    // A catalogue that ends inside a line is being written (an upload in
    // pieces) or was cut: the ads on the air stay until it is whole.
    const bool endsInsideALine = !bytes.empty() && bytes.back() != '\n';
    const StreamBuildOutcome built = endsInsideALine
                                         ? StreamBuildOutcome::kConfigUnreadable
                                         : BuildAdStream(config, Pictures(), *fresh, *status_, &stopRequest_, &stream_);
    // A picture caught while being rewritten: its ad stays on the air as it is.
    const std::string unsteady = Pictures().TakeUnsteady();
    // Nothing to send never replaces ads on the air.
    const bool sendsSomething =
        built == StreamBuildOutcome::kBuilt && unsteady.empty() && fresh->HasSections();
    std::vector<bool> changed;
    const bool versionKnown = !sendsSomething || PickSentVersion(configPath, *fresh);
    if (sendsSomething && versionKnown) {
      // The store on the air is only read here: the sending thread swaps it
      // once this one is offered.
      changed = ChangedAds(stream_, *fresh);
    }
    std::unique_lock lock(reloadMutex_);
    // A build is never thrown away for a newer request: it goes on the air
    // first, then the latest request asked for meanwhile (at most one waits)
    // is built, so a storm of reloads still brings new ads on the air.
    switch (built) {
      case StreamBuildOutcome::kBuilt: {
        if (!unsteady.empty()) {
          reloadProblem_ = unsteady;
          break;
        }
        if (!versionKnown) {
          reloadProblem_ = SentRecordUnknownText(configPath);
          break;
        }
        if (!sendsSomething) {
          reloadProblem_ = configPath + " gives no ad to send (total_pic " +
                           std::to_string(fresh->settings.adCount) +
                           ", no picture that can be sent)";
          break;
        }
        reloadProblem_.clear();
        offered_ = std::move(fresh);
        offeredChanged_ = std::move(changed);
        handOver_.store(true, std::memory_order_release);
        // The old store is freed here, not on the sending thread: giving
        // back a large store's memory takes long enough to leave a gap.
        storeTaken_.wait(lock, [this] { return retired_ != nullptr || stopRequest_.load(); });
        std::unique_ptr<AdStream> old = std::move(retired_);
        lock.unlock();
        old.reset();
        lock.lock();
        if (reloadAgain_ && !stopRequest_.load()) continue;  // asked for during the build
        builderRunning_ = false;
        return;  // counted as done once it is on the air
      }
      case StreamBuildOutcome::kStopped:
        return;
      case StreamBuildOutcome::kConfigUnreadable:
        reloadProblem_ = endsInsideALine ? configPath + " ends inside a line (still being written, or cut short)"
                                         : configPath + " cannot be read";
        break;
      case StreamBuildOutcome::kNoAdCount:
        reloadProblem_ = configPath + " has no usable total_pic in [system]";
        break;
    }
    status_->AddLine("Reload refused: " + reloadProblem_ + "; the ads on the air stay");
    loadsDone_.fetch_add(1);
    if (reloadAgain_ && !stopRequest_.load()) continue;  // asked for during the refused one
    builderRunning_ = false;
    return;
  }
}

void CSendThread::TakeOfferedStore() {
  std::lock_guard lock(reloadMutex_);
  handOver_.store(false, std::memory_order_relaxed);
  if (offered_ == nullptr) return;
  const RunSettings before = stream_.settings;
  // The pass goes on where it was, the changed ads first.
  PassCursor next = ContinueOnNewStore(cursor_, *offered_, offeredChanged_);
  std::swap(cursor_, next);
  passFromStart_ = false;
  std::swap(stream_, *offered_);
  retired_ = std::move(offered_);  // the reload's thread frees it
  storeTaken_.notify_one();
  if (stream_.settings.rate != before.rate) pacer_.reset();
  if (stream_.settings.destination != before.destination || stream_.settings.port != before.port) {
    destination_.reset();
    sendFailure_.Clear();  // the new socket has not failed yet
    PrepareSocket();
  }
  SetOnAir(stream_);
  outcome_.store(OutcomeOfBuild(StreamBuildOutcome::kBuilt, stream_));
  status_->AddLine("Reloaded: the new ads are on the air, ad_version " +
                   std::to_string(stream_.settings.version));
  loadsDone_.fetch_add(1);
}

int CSendThread::EngineThreadMain() {
  AskForShortSlices();
  PublishReport({});
  const BuildResult build = BuildStream(ConfigPath());
  if (build.outcome == RunOutcome::kSending || build.outcome == RunOutcome::kNothingToSend ||
      build.outcome == RunOutcome::kNoAdsListed) {
    SetOnAir(stream_);
  }
  if (build.outcome != RunOutcome::kBuilding) outcome_.store(build.outcome);
  loadsDone_.fetch_add(1);
  const int prepared = build.code;
  RunReport report;
  if (build.outcome == RunOutcome::kSending && prepared != kSocketCreateFailed) {
    report = {.onAir = true,
              .rate = stream_.settings.rate,
              .storedRate = stream_.settings.storedRate,
              .destination = stream_.settings.destination,
              .port = stream_.settings.port,
              .adapter = sendingAdapter_.load(),
              .adapterBound = prepared != kBindFailed,
              .version = stream_.settings.version};
    PublishReport(report);
  }
  {
    std::lock_guard lock(onAirMutex_);
    otherSender_.clear();
  }
  const std::optional<sockaddr_in> own =
      destination_ != nullptr ? destination_->LocalEndpoint() : std::nullopt;
  if (watchGroup_ && own && !stopRequest_.load()) {
    try {
      watcher_ = std::thread([this, own = *own, settings = stream_.settings] {
        WatchGroup(settings.destination, settings.port, sendingAdapter_.load(), own);
      });
    } catch (const std::system_error&) {
      // Sending matters more than listening.
    }
  }
  auto passStart = clock_.Now();
  while (!stopRequest_.load() && SendPass() == kPassDone) {
    const auto passEnd = clock_.Now();
    if (handOver_.load(std::memory_order_acquire)) {
      TakeOfferedStore();
      // A reload cuts the pass short: its time says nothing of a whole pass.
      if (report.onAir || prepared != kSocketCreateFailed) {
        report.onAir = outcome_.load() == RunOutcome::kSending;
        report.rate = stream_.settings.rate;
        report.storedRate = stream_.settings.storedRate;
        report.destination = stream_.settings.destination;
        report.port = stream_.settings.port;
        report.version = stream_.settings.version;
        PublishReport(report);
      }
      passStart = passEnd;
      continue;
    }
    // The rest of a pass a reload cut into says nothing of a whole pass.
    const bool whole = passFromStart_;
    passFromStart_ = true;
    if (report.onAir && !stopRequest_.load() && whole) {
      ++report.passesDone;
      report.lastPass = std::chrono::duration_cast<std::chrono::milliseconds>(passEnd - passStart);
      PublishReport(report);
    }
    passStart = passEnd;
    // A pass that sends nothing would spin: wait for Stop instead.
    if (whole && lastPassDatagrams_ == 0) clock_.WaitUntil(platform::StoppableWait::kForever);
  }
  if (watcher_.joinable()) watcher_.join();  // the stop request ends it
  EndRun();
  PublishReport({});
  return 0;
}

RunReport CSendThread::Report() const {
  const std::lock_guard lock(reportMutex_);
  return report_;
}

void CSendThread::PublishReport(const RunReport& report) {
  const std::lock_guard lock(reportMutex_);
  report_ = report;
}

void CSendThread::EndRun() {
  destination_.reset();  // each run has its own socket
  sendFailure_.Clear();
  destinationCount_ = 0;
  pacer_.reset();
}

PictureReader& CSendThread::Pictures() {
  return pictureSource_ != nullptr ? *pictureSource_ : pictures_;
}

StreamBuildOutcome CSendThread::BuildFromConfig(const std::string& configPath, AdStream& into) {
  // One reading per build: a save made meanwhile never mixes two versions.
  std::string bytes;
  const IniSnapshot config =
      readConfig_(configPath, bytes) ? IniSnapshot::FromBytes(bytes) : IniSnapshot::Unreadable();
  pictures_ = FilePictureReader(FolderOf(configPath));
  const StreamBuildOutcome built = BuildAdStream(config, Pictures(), into, *status_, &stopRequest_);
  Pictures().TakeUnsteady();  // with nothing on the air to keep, that ad was skipped and named
  return built;
}

bool CSendThread::PickSentVersion(const std::string& configPath, AdStream& into) {
  const std::string folder = FolderOf(configPath);
  const std::uint8_t fileVersion = into.settings.version;
  // What went out last, also before a restart; this process's memory when the record is gone.
  const files::SentRecord::Loaded record = LoadSentContent(folder);
  std::optional<SentContent> last = record.content;
  if (!last) last = lastRun_;
  // A record there but unreadable, and nothing sent by this process: the
  // version the boxes hold is unknown, and any version might carry two contents.
  if (!last && record.Unknown()) return false;
  // The file's version at the previous build: this run's, else the one the
  // record kept, so a restart does not take an old file version for a new one.
  const std::optional<std::uint8_t> fileVersionBefore =
      lastFileVersion_ ? lastFileVersion_ : (last ? last->fileVersion : std::nullopt);
  VersionFacts facts{.fileVersion = fileVersion, .last = last, .fileVersionBefore = fileVersionBefore};
  if (last) {
    // The print covers the version byte: compare under the version on the air.
    facts.sameContent = ContentPrint(into, last->version) == last->print;
  }
  const std::uint8_t chosen = ChooseSentVersion(facts);
  into.settings.version = chosen;  // the sending thread stamps each section as it goes out
  lastFileVersion_ = fileVersion;
  fileVersionAtBuild_.store(fileVersion);
  if (last && !facts.sameContent && chosen != fileVersion) {
    status_->AddNotice("The ads changed while ad_version stayed " + std::to_string(fileVersion) +
                       ": they go out as ad_version " + std::to_string(chosen) + " (" +
                       std::string(kConfigFileName) + " is left as it is)");
  }
  const SentContent now{chosen, ContentPrint(into), fileVersion};
  lastRun_ = now;
  if (last == now) return true;
  const files::SaveOutcome saved = WriteSentContent(folder, now);
  if (!saved.Ok() && !recordFailureNamed_) {
    recordFailureNamed_ = true;
    status_->AddNotice("The record of what was sent is not kept: " +
                       saved.Describe(platform::JoinPath(folder, std::string(kSentRecordName))) +
                       "; ads replaced while the sender is stopped may go out under their old "
                       "ad_version");
  }
  return true;
}

CSendThread::BuildResult CSendThread::BuildStream(const std::string& configPath) {
  EndRun();
  const StreamBuildOutcome built = BuildFromConfig(configPath, stream_);
  const bool versionKnown =
      built != StreamBuildOutcome::kBuilt || !stream_.HasSections() || PickSentVersion(configPath, stream_);
  cursor_.Restart();
  passFromStart_ = true;
  if (!versionKnown) return {RunOutcome::kSentRecordUnknown, kNoAdCount};
  switch (built) {
    case StreamBuildOutcome::kStopped:
      return {RunOutcome::kBuilding, kBuildStopped};
    case StreamBuildOutcome::kConfigUnreadable:
    case StreamBuildOutcome::kNoAdCount:
      return {OutcomeOfBuild(built, stream_), kNoAdCount};
    case StreamBuildOutcome::kBuilt:
      break;
  }
  // No socket for a run that ends now.
  if (stopRequest_.load()) return {RunOutcome::kBuilding, kBuildStopped};
  destinationCount_ = 1;
  const int prepared = PrepareSocket();
  return {OutcomeOfBuild(built, stream_), prepared};
}

int CSendThread::PrepareSocket() {
  sink::UdpOptions options;
  options.localAddress = sendingAdapter_.load();
  options.destination = stream_.settings.destination;
  options.port = stream_.settings.port;
  options.multicastTtl = kMulticastTtl;
  options.reuseAddress = true;
  destination_ = std::make_unique<sink::RunSocket>(options, *status_, sinkFactory_, &sendFailure_);
  switch (destination_->Setup()) {
    case sink::SocketSetup::kReady:
      return kPrepared;
    case sink::SocketSetup::kBindFailed:
      return kBindFailed;  // the first send binds it: the default route
    case sink::SocketSetup::kCreateFailed:
      break;
  }
  return kSocketCreateFailed;  // every send fails; the run goes on
}

int CSendThread::SendPass() {
  if (destinationCount_ == 0 || destination_ == nullptr) return kNoDestination;
  SendAdsToDestination(*destination_);
  return kPassDone;
}

void CSendThread::SendAdsToDestination(sink::DatagramSink& destination) {
  // One pacer for the whole run, so each pass starts where the last one's
  // final wait was due.
  if (!pacer_) pacer_.emplace(&clock_, stream_.settings.rate, stopRequest_);
  lastPassDatagrams_ = SendStreamPass(stream_, destination, counter_, *pacer_,
                                      PassControl{stopRequest_, &handOver_, &progress_}, *status_,
                                      cursor_);
}

}  // namespace plakor
