#pragma once

// CSendThread: the engine that owns the sending thread and puts the ad stream on the air.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "plakor/engine/AdStream.h"
#include "plakor/engine/Pacer.h"
#include "plakor/engine/PassCursor.h"
#include "common/platform/StoppableWait.h"
#include "plakor/engine/PictureReader.h"
#include "plakor/engine/RunReport.h"
#include "plakor/engine/SendLoop.h"
#include "plakor/engine/SentContentRecord.h"
#include "plakor/engine/StreamBuilder.h"
#include "common/sink/DatagramSink.h"
#include "common/sink/RunSocket.h"
#include "common/ts/ContinuityCounter.h"
#include "common/platform/LineSink.h"

namespace plakor {

// Said as a reload starts while ads are on the air.
inline constexpr const char* kReloadLine = "Reloading: the ads on the air stay until the new ones are built";

// The ad stream engine: one worker thread per run, which builds the section
// store from the ad configuration file and the pictures, prepares its socket
// and sends pass after pass until stopped. Front ends call Start and Stop
// from one thread; status lines go to a line sink that never blocks.
class CSendThread {
 public:
  // Makes the run's socket from the socket options and tells how it was
  // prepared; the network's is sink::MakeUdpSocket. Tests pass their own.
  using SinkFactory = sink::SocketMaker;

  // Reads the whole configuration file once per build; false when it
  // cannot be read. Tests pass their own.
  using ConfigReader = std::function<bool(const std::string& path, std::string& bytes)>;

  static constexpr int kMulticastTtl = 128;

  // `dataFolder` holds adv_config.ini; relative picture paths start there.
  // This one also listens on its group for another sender (SetGroupWatch).
  explicit CSendThread(std::string dataFolder);
  CSendThread(std::string dataFolder, platform::StoppableWait& clock,
              SinkFactory sinkFactory = sink::MakeUdpSocket);
  ~CSendThread();  // stops a run first
  CSendThread(const CSendThread&) = delete;
  CSendThread& operator=(const CSendThread&) = delete;

  // Set before the first Start.
  void SetStatusLineTarget(platform::LineSink& target) { status_ = &target; }
  void SetConfigReader(ConfigReader reader) { readConfig_ = std::move(reader); }
  // Pictures from `reader` instead of the files (tests); null: the files.
  void SetPictureReader(PictureReader* reader) { pictureSource_ = reader; }
  // Network-order address to bind; 0 = any interface. Read once per run.
  void SetSendingAdapter(std::uint32_t address) { sendingAdapter_.store(address); }
  std::string ConfigPath() const;

  // Starts a run (stopping one that is still there). False when the worker
  // could not be started; Stop then returns at once.
  bool Start();
  // Sets the stop request, wakes the pacing wait and joins the worker. A
  // run stopped while building finishes the build first and sends nothing.
  void Stop();
  // Reads the files again without silencing the air: while a run sends,
  // the new store is built beside the one on the air and the send loop
  // switches to it between two sections, the continuity counter running
  // on; a reload that finds the configuration unreadable keeps the ads on
  // the air and says so. With nothing on the air it is Start. A reload
  // asked for during a build is done once that build is on the air (at most
  // one waits, the latest), so a storm of reloads still brings new ads.
  bool Reload();

  RunOutcome Outcome() const { return outcome_.load(); }
  // Counts loads that ended: the first build of a run and each reload, put
  // on the air or refused. Front ends watch it to say "ready".
  std::uint64_t LoadsDone() const { return loadsDone_.load(); }
  // Whether a reload's store is built and waits for the sending thread to
  // take it at the next section boundary.
  bool NewStoreWaiting() const { return handOver_.load(std::memory_order_acquire); }
  // Why the last reload left the old ads on the air; empty when it did not.
  std::string ReloadProblem() const;
  // Why the run's sends fail right now ("Nothing reaches 224.1.1.1:10001:
  // Network is unreachable"); empty while they work. Any thread.
  std::string SendFailure() const { return sendFailure_.Current(); }
  // The file's ad_version at the last build that gave ads to send; none
  // before one. Any thread.
  std::optional<std::uint8_t> FileVersionAtLastBuild() const;
  // Datagrams handed to the socket since the engine was made.
  std::uint64_t DatagramsSent() const { return datagramsSent_.load(std::memory_order_relaxed); }
  // What is on the air, for a status line: ads sent, ad_version, the
  // rate's datagrams a second and one pass's datagrams; zeros before the
  // first build.
  struct OnAir {
    int ads = 0;
    int version = 0;
    std::int64_t datagramsPerSecond = 0;
    std::uint64_t datagramsPerPass = 0;
  };
  OnAir OnAirNow() const;
  // Whether a run listens on its group for another sender of its PID (on
  // for the network, off for tests that give their own sinks).
  void SetGroupWatch(bool on) { watchGroup_ = on; }
  // What the run says when another sender shares its group and PID; empty
  // while none was heard.
  std::string OtherSenderNote() const;
  // Told on the sending thread after each send; set before the first Start.
  void SetSendProgress(SendProgress* progress) { progressHook_ = progress; }
  // What the current (or last) run puts on the air; any thread.
  RunReport Report() const;
  bool StopRequested() const { return stopRequest_.load(); }
  // The continuity counter value the next packet takes; it runs on across runs.
  std::uint8_t NextContinuityCounter() const { return counter_.Current(); }

 private:
  // Result codes of BuildStream and PrepareSocket.
  static constexpr int kPrepared = 0;
  static constexpr int kNoAdCount = 1;
  static constexpr int kBuildStopped = 2;  // Stop came during the build: nothing is sent
  static constexpr int kSocketCreateFailed = 4;
  static constexpr int kBindFailed = 5;
  // Result codes of SendPass.
  static constexpr int kPassDone = 0;
  static constexpr int kNoDestination = 4;

  // What the first build of a run gave: the run's outcome (kBuilding still
  // when a stop came during it) and the result code.
  struct BuildResult {
    RunOutcome outcome = RunOutcome::kBuilding;
    int code = kBuildStopped;
  };

  // The worker's steps.
  int EngineThreadMain();
  BuildResult BuildStream(const std::string& configPath);
  int PrepareSocket();
  int SendPass();
  void SendAdsToDestination(sink::DatagramSink& destination);

  std::string dataFolder_;
  std::unique_ptr<platform::SteadyStoppableWait> ownClock_;
  platform::StoppableWait& clock_;
  SinkFactory sinkFactory_;
  platform::LineSink* status_ = &platform::NoLines();  // never null
  std::atomic<std::uint32_t> sendingAdapter_{0};
  std::atomic<bool> stopRequest_{false};
  std::atomic<RunOutcome> outcome_{RunOutcome::kNotStarted};

  // Drops the run's socket and pacer; the next run makes its own.
  void EndRun();
  // The reload's thread: builds beside the store on the air, then offers it.
  void BuildBeside();
  // On the sending thread, between passes: takes the offered store.
  void TakeOfferedStore();
  void SetOnAir(const AdStream& stream);
  // The run's listener: on its own thread until the run ends.
  void WatchGroup(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress,
                  sockaddr_in own);
  // Counts datagrams and passes the news on.
  class ProgressCount final : public SendProgress {
   public:
    explicit ProgressCount(CSendThread& engine) : engine_(engine) {}
    void Sent(std::size_t datagrams) override;

   private:
    CSendThread& engine_;
  };
  // The test's reader when one is set, else the files.
  PictureReader& Pictures();
  StreamBuildOutcome BuildFromConfig(const std::string& configPath, AdStream& into);
  // Gives a built store the version it goes out under (VersionRule): changed
  // ads never go out under the version on the air. Remembers what goes out,
  // in this process and in the record in the folder; never writes the
  // configuration file.
  // False, and nothing picked, when the record cannot be read and this
  // process has sent nothing yet.
  bool PickSentVersion(const std::string& configPath, AdStream& into);

  ConfigReader readConfig_;
  PictureReader* pictureSource_ = nullptr;

  // Published by the worker after the socket is made and after every pass.
  void PublishReport(const RunReport& report);
  mutable std::mutex reportMutex_;
  RunReport report_;

  // Worker-side state of a run.
  FilePictureReader pictures_;
  std::optional<SentContent> lastRun_;
  std::optional<std::uint8_t> lastFileVersion_;  // the file's ad_version at the last build
  bool recordFailureNamed_ = false;
  AdStream stream_;
  int destinationCount_ = 0;
  std::unique_ptr<sink::RunSocket> destination_;
  std::uint64_t lastPassDatagrams_ = 0;
  PassCursor cursor_;          // where the pass on the air stands
  bool passFromStart_ = true;  // false while a pass goes on after a reload
  std::optional<Pacer> pacer_;  // made at the first pass of a run
  ts::ContinuityCounter counter_;  // the program's one counter: never reset

  std::thread worker_;

  // The reload: its thread, the store it offers and the hand-over flag the
  // send loop looks at between sections.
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
  std::atomic<std::uint64_t> loadsDone_{0};
  std::atomic<std::uint64_t> datagramsSent_{0};
  sink::SendFailureState sendFailure_;
  static constexpr int kNoFileVersion = -1;
  std::atomic<int> fileVersionAtBuild_{kNoFileVersion};
  SendProgress* progressHook_ = nullptr;
  ProgressCount progress_{*this};
  bool watchGroup_ = false;
  std::thread watcher_;
  std::atomic<std::uint16_t> watchedPid_{0};
  std::string otherSender_;  // under onAirMutex_
  mutable std::mutex onAirMutex_;
  OnAir onAir_;  // under onAirMutex_
};

// "on air: 12 ads, ad_version 5, 181 datagrams/s, one pass 42 s"
std::string DescribeOnAir(const CSendThread::OnAir& onAir);

}  // namespace plakor
