#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/AdStream.h"
#include "engine/Pacer.h"
#include "platform/StoppableWait.h"
#include "engine/PictureReader.h"
#include "engine/RunReport.h"
#include "engine/SendFailureReport.h"
#include "engine/StreamBuilder.h"
#include "sink/DatagramSink.h"
#include "sink/UdpDatagramSink.h"
#include "ts/ContinuityCounter.h"
#include "platform/LineSink.h"

namespace plakor {

// Where a run stands, for front ends that tell the operator why nothing goes out.
enum class RunOutcome {
  kNotStarted,
  kBuilding,
  kSending,           // sections built, passes running
  kConfigUnreadable,  // adv_config.ini missing or unreadable: the run ended
  kNoAdCount,         // total_pic missing or negative: the run ended
  kNothingToSend,     // no ad could be built: the run waits for Stop
};

// The ad stream engine: one worker thread per run, which builds the section
// store from the ad configuration file and the pictures, prepares its socket
// and sends pass after pass until stopped. Front ends call Start and Stop
// from one thread; status lines go to a line sink that never blocks.
class CSendThread {
 public:
  // Makes the run's destination from the socket options and tells how its
  // socket was prepared, with the errno of the call that failed (0 when
  // ready); the network one is a UdpDatagramSink. Tests pass their own.
  using SinkFactory = std::function<std::unique_ptr<sink::DatagramSink>(
      const sink::UdpOptions& options, sink::SocketSetup& setup, int& error)>;

  // Reads the whole configuration file once per build; false when it
  // cannot be read. Tests pass their own.
  using ConfigReader = std::function<bool(const std::string& path, std::string& bytes)>;

  // Result codes of BuildStream and PrepareSocket.
  static constexpr int kPrepared = 0;
  static constexpr int kNoAdCount = 1;
  static constexpr int kBuildStopped = 2;  // Stop came during the build: nothing is sent
  static constexpr int kSocketCreateFailed = 4;
  static constexpr int kBindFailed = 5;
  // Result codes of SendPass.
  static constexpr int kPassDone = 0;
  static constexpr int kNoDestination = 4;

  static constexpr int kMulticastTtl = 128;

  // `dataFolder` holds adv_config.ini; relative picture paths start there.
  explicit CSendThread(std::string dataFolder);
  CSendThread(std::string dataFolder, platform::StoppableWait& clock, SinkFactory sinkFactory);
  ~CSendThread();  // stops a run first
  CSendThread(const CSendThread&) = delete;
  CSendThread& operator=(const CSendThread&) = delete;

  // Set before the first Start.
  void SetStatusLineTarget(platform::LineSink* target) { status_ = target; }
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

  RunOutcome Outcome() const { return outcome_.load(); }
  // What the current (or last) run puts on the air; any thread.
  RunReport Report() const;
  bool StopRequested() const { return stopRequest_.load(); }
  // The continuity counter value the next packet takes; it runs on across runs.
  std::uint8_t NextContinuityCounter() const { return counter_.Current(); }
  // The store of the last run; read it only while no run is active.
  const AdStream& Stream() const { return stream_; }

  // The worker's steps, public so that tests and tools can drive them.
  int EngineThreadMain();
  int BuildStream(const std::string& configPath);
  bool MeasurePicture(const std::string& path, int& width, int& height);
  int ReadPictureFile(int adIndex);
  int PrepareSocket();
  int SendPass();
  void SendAdsToDestination(sink::DatagramSink& destination);

 private:
  std::string dataFolder_;
  std::unique_ptr<platform::SteadyStoppableWait> ownClock_;
  platform::StoppableWait& clock_;
  SinkFactory sinkFactory_;
  platform::LineSink* status_ = nullptr;
  std::atomic<std::uint32_t> sendingAdapter_{0};
  std::atomic<bool> stopRequest_{false};
  std::atomic<RunOutcome> outcome_{RunOutcome::kNotStarted};

  // A fingerprint of what a run sent, to see a reload change the ads.
  struct RunContent {
    std::uint8_t version = 0;
    std::uint64_t print = 0;
  };

  // Drops the run's socket and pacer; the next run makes its own.
  void EndRun();
  // The test's reader when one is set, else the files.
  PictureReader& Pictures();
  StreamBuildOutcome BuildFromConfig(const std::string& configPath);
  // A reload whose ads differ from the last run's under the same ad_version
  // would leave boxes with their cached copy: raise the version in the file
  // and build again.
  void BumpVersionIfContentChanged(const std::string& configPath, StreamBuildOutcome& built);
  void ReportSocketSetup(sink::SocketSetup setup, int error);

  ConfigReader readConfig_;
  PictureReader* pictureSource_ = nullptr;

  // Published by the worker after the socket is made and after every pass.
  void PublishReport(const RunReport& report);
  mutable std::mutex reportMutex_;
  RunReport report_;

  // Worker-side state of a run.
  FilePictureReader pictures_;
  std::optional<RunContent> lastRun_;
  AdStream stream_;
  PictureFile scratch_;
  int destinationCount_ = 0;
  std::unique_ptr<sink::DatagramSink> destination_;
  std::optional<SendFailureReport> sendReport_;  // wraps destination_ once it can send
  std::uint64_t lastPassDatagrams_ = 0;
  std::optional<Pacer> pacer_;  // made at the first pass of a run
  ts::ContinuityCounter counter_;  // the program's one counter: never reset

  std::thread worker_;
};

}  // namespace plakor
