#include "plakor/engine/EngineRun.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/StreamBuilder.h"
#include "common/sink/UdpDatagramSink.h"
#include "common/ts/SectionPacketizer.h"

namespace plakor {
namespace {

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

}  // namespace

void EngineRun::ForgetLastRun() {
  {
    // A new run has nothing on the air until it builds: a run that fails
    // must not be taken for the last one's ads.
    std::lock_guard lock(onAirMutex_);
    onAir_ = {};
  }
  sendFailure_.Clear();
}

OnAirFacts EngineRun::OnAirNow() const {
  std::lock_guard lock(onAirMutex_);
  return onAir_;
}

void EngineRun::SetOnAir(const AdStream& stream) {
  OnAirFacts now;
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
  watch_.SetPid(stream.settings.pid);
  now.datagramsPerSecond = DatagramsPerSecond(stream.settings.rate);
  std::lock_guard lock(onAirMutex_);
  onAir_ = now;
}

void EngineRun::ProgressCount::Sent(std::size_t datagrams) {
  run_.datagramsSent_.fetch_add(datagrams, std::memory_order_relaxed);
  if (run_.progressHook_ != nullptr) run_.progressHook_->Sent(datagrams);
}

void EngineRun::TakeOfferedStore() {
  const RunSettings before = stream_.settings;
  if (!reloader_.TakeOfferedStore(stream_, cursor_)) return;
  passFromStart_ = false;
  if (stream_.settings.rate != before.rate) pacer_.reset();
  if (stream_.settings.destination != before.destination || stream_.settings.port != before.port) {
    destination_.reset();
    sendFailure_.Clear();  // the new socket has not failed yet
    PrepareSocket();
  }
  SetOnAir(stream_);
  shared_.outcome.store(OutcomeOfBuild(StreamBuildOutcome::kBuilt, stream_));
  shared_.status->AddLine("Reloaded: the new ads are on the air, ad_version " +
                          std::to_string(stream_.settings.version));
  shared_.loadsDone.fetch_add(1);
}

int EngineRun::EngineThreadMain() {
  AskForShortSlices();
  PublishReport({});
  const BuildResult build = BuildStream(shared_.ConfigPath());
  if (build.outcome == RunOutcome::kSending || build.outcome == RunOutcome::kNothingToSend ||
      build.outcome == RunOutcome::kNoAdsListed) {
    SetOnAir(stream_);
  }
  if (build.outcome != RunOutcome::kBuilding) shared_.outcome.store(build.outcome);
  shared_.loadsDone.fetch_add(1);
  const Prepared prepared = build.code;
  RunReport report;
  if (build.outcome == RunOutcome::kSending && prepared != Prepared::kSocketCreateFailed) {
    report = {.onAir = true,
              .rate = stream_.settings.rate,
              .storedRate = stream_.settings.storedRate,
              .destination = stream_.settings.destination,
              .port = stream_.settings.port,
              .adapter = shared_.sendingAdapter.load(),
              .adapterBound = prepared != Prepared::kBindFailed,
              .version = stream_.settings.version};
    PublishReport(report);
  }
  watch_.ClearNote();
  const std::optional<sockaddr_in> own =
      destination_ != nullptr ? destination_->LocalEndpoint() : std::nullopt;
  if (own && !shared_.stopRequest.load()) {
    watch_.Start(stream_.settings.destination, stream_.settings.port, shared_.sendingAdapter.load(), *own,
                 *shared_.status);
  }
  auto passStart = shared_.clock.Now();
  while (!shared_.stopRequest.load() && SendPass() == PassEnd::kPassDone) {
    const auto passEnd = shared_.clock.Now();
    if (reloader_.NewStoreWaiting()) {
      TakeOfferedStore();
      // A reload cuts the pass short: its time says nothing of a whole pass.
      if (report.onAir || prepared != Prepared::kSocketCreateFailed) {
        report.onAir = shared_.outcome.load() == RunOutcome::kSending;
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
    if (report.onAir && !shared_.stopRequest.load() && whole) {
      ++report.passesDone;
      report.lastPass = std::chrono::duration_cast<std::chrono::milliseconds>(passEnd - passStart);
      PublishReport(report);
    }
    passStart = passEnd;
    // A pass that sends nothing would spin: wait for Stop instead.
    if (whole && lastPassDatagrams_ == 0) shared_.clock.WaitUntil(platform::StoppableWait::kForever);
  }
  watch_.Stop();
  EndRun();
  PublishReport({});
  return 0;
}

RunReport EngineRun::Report() const {
  const std::lock_guard lock(reportMutex_);
  return report_;
}

void EngineRun::PublishReport(const RunReport& report) {
  const std::lock_guard lock(reportMutex_);
  report_ = report;
}

void EngineRun::EndRun() {
  destination_.reset();  // each run has its own socket
  sendFailure_.Clear();
  destinationCount_ = 0;
  pacer_.reset();
}

StreamBuildOutcome EngineRun::BuildFromConfig(const std::string& configPath, AdStream& into) {
  // One reading per build: a save made meanwhile never mixes two versions.
  std::string bytes;
  const IniSnapshot config =
      shared_.readConfig(configPath, bytes) ? IniSnapshot::FromBytes(bytes) : IniSnapshot::Unreadable();
  shared_.pictures = FilePictureReader(FolderOf(configPath));
  const StreamBuildOutcome built =
      BuildAdStream(config, shared_.Pictures(), into, *shared_.status, &shared_.stopRequest);
  shared_.Pictures().TakeUnsteady();  // with nothing on the air to keep, that ad was skipped and named
  return built;
}

EngineRun::BuildResult EngineRun::BuildStream(const std::string& configPath) {
  EndRun();
  const StreamBuildOutcome built = BuildFromConfig(configPath, stream_);
  const bool versionKnown =
      built != StreamBuildOutcome::kBuilt || !stream_.HasSections() || shared_.PickSentVersion(stream_);
  cursor_.Restart();
  passFromStart_ = true;
  if (!versionKnown) return {RunOutcome::kSentRecordUnknown, Prepared::kNoAdCount};
  switch (built) {
    case StreamBuildOutcome::kStopped:
      return {RunOutcome::kBuilding, Prepared::kBuildStopped};
    case StreamBuildOutcome::kConfigUnreadable:
    case StreamBuildOutcome::kNoAdCount:
      return {OutcomeOfBuild(built, stream_), Prepared::kNoAdCount};
    case StreamBuildOutcome::kBuilt:
      break;
  }
  // No socket for a run that ends now.
  if (shared_.stopRequest.load()) return {RunOutcome::kBuilding, Prepared::kBuildStopped};
  destinationCount_ = 1;
  const Prepared prepared = PrepareSocket();
  return {OutcomeOfBuild(built, stream_), prepared};
}

EngineRun::Prepared EngineRun::PrepareSocket() {
  sink::UdpOptions options;
  options.localAddress = shared_.sendingAdapter.load();
  options.destination = stream_.settings.destination;
  options.port = stream_.settings.port;
  options.multicastTtl = sink::kMulticastTtl;
  options.reuseAddress = true;
  destination_ = std::make_unique<sink::RunSocket>(options, *shared_.status, shared_.sinkFactory, &sendFailure_);
  switch (destination_->Setup()) {
    case sink::SocketSetup::kReady:
      return Prepared::kPrepared;
    case sink::SocketSetup::kBindFailed:
      return Prepared::kBindFailed;  // the first send binds it: the default route
    case sink::SocketSetup::kCreateFailed:
      break;
  }
  return Prepared::kSocketCreateFailed;  // every send fails; the run goes on
}

EngineRun::PassEnd EngineRun::SendPass() {
  if (destinationCount_ == 0 || destination_ == nullptr) return PassEnd::kNoDestination;
  SendAdsToDestination(*destination_);
  return PassEnd::kPassDone;
}

void EngineRun::SendAdsToDestination(sink::DatagramSink& destination) {
  // One pacer for the whole run, so each pass starts where the last one's
  // final wait was due.
  if (!pacer_) pacer_.emplace(&shared_.clock, stream_.settings.rate, shared_.stopRequest);
  lastPassDatagrams_ = SendStreamPass(stream_, destination, counter_, *pacer_,
                                      PassControl{shared_.stopRequest, &reloader_.HandOverFlag(), &progress_},
                                      *shared_.status, cursor_);
}

}  // namespace plakor
