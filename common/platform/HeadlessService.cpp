/*
 * Runs a sender as a foreground service. It claims the data folder lock, starts the work, then
 * loops: it polls the work, reports the state to the notifier, and waits for a signal or for a
 * quiet change in the followed files. A reload lays the follower's watches afresh, moves the lock
 * with the folder, and calls FilesChanged. A stop calls Stop and flushes the log.
 */
#include "common/platform/HeadlessService.h"

#include <utility>

#include "common/files/DataFolderLock.h"
#include "common/platform/QueuedLineWriter.h"

namespace platform {

HeadlessService::HeadlessService(ServiceSetup setup, SignalSource& signals,
                                 ServiceNotifier& notifier, ConsoleLog& log,
                                 std::unique_ptr<ChangeFollower> follower)
    : setup_(std::move(setup)),
      signals_(signals),
      notifier_(notifier),
      log_(log),
      follower_(std::move(follower)) {}

int HeadlessService::Run(ServiceWork& work) {
  auto lock = files::ClaimDataFolder(setup_.dataFile, setup_.program, setup_.err);
  if (!lock) return 1;
  // Followed before the first reading, so a save during it is not missed.
  Follow(work);
  work.Start();
  for (;;) {
    Tell(work.Poll());
    SignalRequest request =
        signals_.Wait(follower_ ? follower_->NextCheck(kPollInterval) : kPollInterval);
    // A signal comes first, so ChangedAndQuiet is not asked; a pending change then waits for the
    // next pass.
    if (request == SignalRequest::kNone && follower_ && follower_->ChangedAndQuiet()) {
      log_.AddLine(setup_.changeLine);
      request = SignalRequest::kReload;
    }
    if (request == SignalRequest::kStop) break;
    if (request != SignalRequest::kReload) continue;
    Follow(work);  // the files named may have changed, a folder's link may lead elsewhere
    // A release switch of the folder: the guard goes with it, or nothing is read there.
    if (!files::MoveWithDataFolder(*lock, setup_.dataFile, setup_.program, setup_.err)) continue;
    notifier_.Reloading("reloading " + setup_.dataFile);
    work.FilesChanged();
  }
  work.Stop();
  log_.Flush(QueuedLineWriter::kCloseBound);
  return 0;
}

void HeadlessService::Follow(ServiceWork& work) {
  if (!follower_) return;
  follower_->Follow(work.FollowedFiles());
  if (!follower_->Error().empty()) {
    std::fprintf(setup_.err, "%s: %s\n", setup_.program.c_str(), follower_->Error().c_str());
    std::fflush(setup_.err);
  }
}

void HeadlessService::Tell(const ServiceState& state) {
  if (state.loadsDone != loadsTold_ && !state.loading) {
    loadsTold_ = state.loadsDone;
    notifier_.Ready(state.status);
  } else if (loadsTold_ != 0 && !state.workerTellsStatus) {
    notifier_.Status(state.status);
  }
  if (state.idle) notifier_.WatchdogTick();
}

std::unique_ptr<ChangeFollower> FollowerIf(bool follow) {
  if (!follow) return nullptr;
  return std::make_unique<FileChangeFollower>();
}

}  // namespace platform
