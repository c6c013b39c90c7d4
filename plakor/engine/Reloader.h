#pragma once

// Reloader: a reload's build beside the store on the air, on a thread of
// its own, and its hand-over to the sending thread between two sections.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plakor/engine/AdStream.h"
#include "plakor/engine/EngineShared.h"
#include "plakor/engine/PassCursor.h"

namespace plakor {

class Reloader {
 public:
  explicit Reloader(EngineShared& shared) : shared_(shared) {}
  Reloader(const Reloader&) = delete;
  Reloader& operator=(const Reloader&) = delete;

  // Reads the files again and builds beside `onAir`, the store the sending
  // thread sends (which only that thread changes, and only when a build is
  // offered). A request during a build is done once that build is on the
  // air (at most one waits, the latest). False when the thread could not be
  // started (Problem says so).
  bool Request(const AdStream& onAir);
  // Set while a built store waits for the sending thread; the send loop
  // ends its pass at the next section boundary then.
  const std::atomic<bool>& HandOverFlag() const { return handOver_; }
  bool NewStoreWaiting() const { return handOver_.load(std::memory_order_acquire); }
  // On the sending thread, between passes: puts the offered store in
  // `onAir`, the pass going on where `cursor` stood, the changed ads first.
  // False when nothing was offered.
  bool TakeOfferedStore(AdStream& onAir, PassCursor& cursor);
  // Why the last reload left the old ads on the air; empty when it did not.
  std::string Problem() const;
  // With the stop request set: ends a build waiting for its hand-over and
  // waits for the reload's thread.
  void JoinBuilder();
  // Drops what a stopped reload left, once the sending thread has ended too.
  void Clear();

 private:
  // The reload's thread: builds beside the store on the air, then offers it.
  void BuildBeside(const AdStream& onAir);

  EngineShared& shared_;
  mutable std::mutex reloadMutex_;
  std::thread builder_;
  bool builderRunning_ = false;  // under reloadMutex_
  bool reloadAgain_ = false;     // under reloadMutex_
  std::string reloadProblem_;    // under reloadMutex_
  std::unique_ptr<AdStream> offered_;  // under reloadMutex_
  std::vector<bool> offeredChanged_;   // under reloadMutex_: its ads the air does not carry yet
  std::unique_ptr<AdStream> retired_;  // under reloadMutex_: the store the new one replaced
  std::condition_variable storeTaken_;
  std::atomic<bool> handOver_{false};
};

}  // namespace plakor
