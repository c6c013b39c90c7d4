#pragma once

// EngineRun: one run of the engine on its worker thread: the build, the
// socket and the passes, and what the run publishes for other threads.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/sink/DatagramSink.h"
#include "common/sink/RunSocket.h"
#include "common/sink/SendFailureReport.h"
#include "common/ts/ContinuityCounter.h"
#include "plakor/engine/AdStream.h"
#include "plakor/engine/EngineShared.h"
#include "plakor/engine/GroupWatch.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/PassCursor.h"
#include "plakor/engine/Reloader.h"
#include "plakor/engine/RunReport.h"
#include "plakor/engine/SendLoop.h"

namespace plakor {

// What is on the air, for a status line: ads sent, ad_version, the rate's
// datagrams a second and one pass's datagrams; zeros before the first build.
struct OnAirFacts {
  int ads = 0;
  int version = 0;
  std::int64_t datagramsPerSecond = 0;
  std::uint64_t datagramsPerPass = 0;
};

// The worker's steps, from the build to the end of the run. The object
// lasts from run to run: the continuity counter runs on across runs.
class EngineRun {
 public:
  EngineRun(EngineShared& shared, Reloader& reloader, GroupWatch& watch)
      : shared_(shared), reloader_(reloader), watch_(watch) {}
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  // The worker thread's body: builds, prepares the socket and sends pass
  // after pass until the stop request. Returns 0.
  int EngineThreadMain();

  // Before a start, on the starting thread: a new run has nothing on the air
  // and no failing sends until it builds.
  void ForgetLastRun();
  // The store the sending thread sends; only that thread changes it, when a
  // reload's store is offered (Reloader).
  const AdStream& Store() const { return stream_; }

  OnAirFacts OnAirNow() const;
  RunReport Report() const;
  std::string SendFailure() const { return sendFailure_.Current(); }
  std::uint64_t DatagramsSent() const { return datagramsSent_.load(std::memory_order_relaxed); }
  // Told on the sending thread after each send; set before the first start.
  void SetSendProgress(SendProgress* progress) { progressHook_ = progress; }
  std::uint8_t NextContinuityCounter() const { return counter_.Current(); }

 private:
  // Result codes of BuildStream and PrepareSocket.
  enum class Prepared {
    kPrepared = 0,
    kNoAdCount = 1,
    kBuildStopped = 2,  // Stop came during the build: nothing is sent
    kSocketCreateFailed = 4,
    kBindFailed = 5,
  };
  // Result codes of SendPass.
  enum class PassEnd {
    kPassDone = 0,
    kNoDestination = 4,
  };
  // What the first build of a run gave: the run's outcome (kBuilding still
  // when a stop came during it) and the result code.
  struct BuildResult {
    RunOutcome outcome = RunOutcome::kBuilding;
    Prepared code = Prepared::kBuildStopped;
  };

  BuildResult BuildStream(const std::string& configPath);
  StreamBuildOutcome BuildFromConfig(const std::string& configPath, AdStream& into);
  Prepared PrepareSocket();
  PassEnd SendPass();
  void SendAdsToDestination(sink::DatagramSink& destination);
  // On the sending thread, between passes: takes the store a reload offers.
  void TakeOfferedStore();
  // Drops the run's socket and pacer; the next run makes its own.
  void EndRun();
  void SetOnAir(const AdStream& stream);
  // Published by the worker after the socket is made and after every pass.
  void PublishReport(const RunReport& report);

  // Counts datagrams and passes the news on.
  class ProgressCount final : public SendProgress {
   public:
    explicit ProgressCount(EngineRun& run) : run_(run) {}
    void Sent(std::size_t datagrams) override;

   private:
    EngineRun& run_;
  };

  EngineShared& shared_;
  Reloader& reloader_;
  GroupWatch& watch_;

  // Worker-side state of a run.
  AdStream stream_;
  int destinationCount_ = 0;
  std::unique_ptr<sink::RunSocket> destination_;
  std::uint64_t lastPassDatagrams_ = 0;
  PassCursor cursor_;          // where the pass on the air stands
  bool passFromStart_ = true;  // false while a pass goes on after a reload
  std::optional<Pacer> pacer_;  // made at the first pass of a run
  ts::ContinuityCounter counter_;  // the program's one counter: never reset

  // What the run publishes for other threads.
  mutable std::mutex reportMutex_;
  RunReport report_;
  mutable std::mutex onAirMutex_;
  OnAirFacts onAir_;  // under onAirMutex_
  sink::SendFailureState sendFailure_;
  std::atomic<std::uint64_t> datagramsSent_{0};
  SendProgress* progressHook_ = nullptr;
  ProgressCount progress_{*this};
};

}  // namespace plakor
