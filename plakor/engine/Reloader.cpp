#include "plakor/engine/Reloader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>

#include "plakor/config/IniSnapshot.h"
#include "plakor/engine/StreamBuilder.h"

namespace plakor {
namespace {

constexpr int kBuilderNice = 10;  // a reload's build yields to the sending

}  // namespace

bool Reloader::Request(const AdStream& onAir) {
  std::lock_guard lock(reloadMutex_);
  if (builderRunning_) {
    reloadAgain_ = true;
    return true;
  }
  if (builder_.joinable()) builder_.join();  // over already
  builderRunning_ = true;
  try {
    builder_ = std::thread([this, &onAir] { BuildBeside(onAir); });
  } catch (const std::system_error&) {
    builderRunning_ = false;
    reloadProblem_ = "the reload thread could not be started";
    return false;
  }
  return true;
}

std::string Reloader::Problem() const {
  std::lock_guard lock(reloadMutex_);
  return reloadProblem_;
}

void Reloader::JoinBuilder() {
  {
    std::lock_guard lock(reloadMutex_);  // a reload waiting for its hand-over ends
    storeTaken_.notify_all();
  }
  if (builder_.joinable()) builder_.join();
}

void Reloader::Clear() {
  std::lock_guard lock(reloadMutex_);
  builderRunning_ = false;
  reloadAgain_ = false;
  offered_.reset();
  retired_.reset();
  handOver_.store(false);
}

void Reloader::BuildBeside(const AdStream& onAir) {
  // The sending thread goes first when the two want the same processor.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBuilderNice);
  const std::string configPath = shared_.ConfigPath();
  for (;;) {
    {
      std::lock_guard lock(reloadMutex_);
      reloadAgain_ = false;
    }
    auto fresh = std::make_unique<AdStream>();
    std::string bytes;
    const IniSnapshot config = shared_.readConfig(configPath, bytes) ? IniSnapshot::FromBytes(bytes)
                                                                     : IniSnapshot::Unreadable();
    // A catalogue that ends inside a line is being written (an upload in
    // pieces) or was cut: the ads on the air stay until it is whole.
    const bool endsInsideALine = !bytes.empty() && bytes.back() != '\n';
    const StreamBuildOutcome built =
        endsInsideALine ? StreamBuildOutcome::kConfigUnreadable
                        : BuildAdStream(config, shared_.Pictures(), *fresh, *shared_.status,
                                        &shared_.stopRequest, &onAir);
    // A picture caught while being rewritten: its ad stays on the air as it is.
    const std::string unsteady = shared_.Pictures().TakeUnsteady();
    // Nothing to send never replaces ads on the air.
    const bool sendsSomething =
        built == StreamBuildOutcome::kBuilt && unsteady.empty() && fresh->HasSections();
    std::vector<bool> changed;
    const bool versionKnown = !sendsSomething || shared_.PickSentVersion(*fresh);
    if (sendsSomething && versionKnown) {
      // The store on the air is only read here: the sending thread swaps it
      // once this one is offered.
      changed = ChangedAds(onAir, *fresh);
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
        storeTaken_.wait(lock, [this] { return retired_ != nullptr || shared_.stopRequest.load(); });
        std::unique_ptr<AdStream> old = std::move(retired_);
        lock.unlock();
        old.reset();
        lock.lock();
        if (reloadAgain_ && !shared_.stopRequest.load()) continue;  // asked for during the build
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
    shared_.status->AddLine("Reload refused: " + reloadProblem_ + "; the ads on the air stay");
    shared_.loadsDone.fetch_add(1);
    if (reloadAgain_ && !shared_.stopRequest.load()) continue;  // asked for during the refused one
    builderRunning_ = false;
    return;
  }
}

bool Reloader::TakeOfferedStore(AdStream& onAir, PassCursor& cursor) {
  std::lock_guard lock(reloadMutex_);
  handOver_.store(false, std::memory_order_relaxed);
  if (offered_ == nullptr) return false;
  // The pass goes on where it was, the changed ads first.
  PassCursor next = ContinueOnNewStore(cursor, *offered_, offeredChanged_);
  std::swap(cursor, next);
  std::swap(onAir, *offered_);
  retired_ = std::move(offered_);  // the reload's thread frees it
  storeTaken_.notify_one();
  return true;
}

}  // namespace plakor
