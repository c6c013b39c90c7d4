#pragma once

// CSendThread: the engine that owns the sending thread and puts the ad stream on the air.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/platform/LineSink.h"
#include "common/platform/StoppableWait.h"
#include "common/sink/RunSocket.h"
#include "plakor/engine/EngineRun.h"
#include "plakor/engine/EngineShared.h"
#include "plakor/engine/GroupWatch.h"
#include "plakor/engine/PictureReader.h"
#include "plakor/engine/Reloader.h"
#include "plakor/engine/RunReport.h"
#include "plakor/engine/SendLoop.h"

namespace plakor {

// Said as a reload starts while ads are on the air.
inline constexpr const char* kReloadLine = "Reloading: the ads on the air stay until the new ones are built";

// The ad stream engine: one worker thread per run (EngineRun), which builds
// the section store from the ad configuration file and the pictures,
// prepares its socket and sends pass after pass until stopped; a reload's
// build beside the air (Reloader); a listener for another sender on the
// group (GroupWatch). Front ends call Start, Stop and ReloadOnAir from one
// thread; status lines go to a line sink that never blocks.
class CSendThread {
 public:
  // Makes the run's socket from the socket options and tells how it was
  // prepared; the network's is sink::MakeUdpSocket. Tests pass their own.
  using SinkFactory = sink::SocketMaker;

  // Reads the whole configuration file once per build; false when it
  // cannot be read. Tests pass their own.
  using ConfigReader = EngineShared::ConfigReader;

  // `dataFolder` holds adv_config.ini; relative picture paths start there.
  // This one also listens on its group for another sender (SetGroupWatch).
  explicit CSendThread(std::string dataFolder);
  CSendThread(std::string dataFolder, platform::StoppableWait& clock,
              SinkFactory sinkFactory = sink::MakeUdpSocket);
  ~CSendThread();  // stops a run first
  CSendThread(const CSendThread&) = delete;
  CSendThread& operator=(const CSendThread&) = delete;

  // Set before the first Start.
  void SetStatusLineTarget(platform::LineSink& target) { shared_.status = &target; }
  void SetConfigReader(ConfigReader reader) { shared_.readConfig = std::move(reader); }
  // Pictures from `reader` instead of the files (tests); null: the files.
  void SetPictureReader(PictureReader* reader) { shared_.pictureSource = reader; }
  // Network-order address to bind; 0 = any interface. Read once per run.
  void SetSendingAdapter(std::uint32_t address) { shared_.sendingAdapter.store(address); }
  std::string ConfigPath() const { return shared_.ConfigPath(); }

  // Starts a run (stopping one that is still there). False when the worker
  // could not be started; Stop then returns at once.
  bool Start();
  // Sets the stop request, wakes the pacing wait and joins the worker. A
  // run stopped while building finishes the build first and sends nothing.
  void Stop();
  // Puts the files' new content on the air without silencing it: while a
  // run sends, the new store is built beside the one on the air and the
  // send loop switches to it between two sections, the continuity counter
  // running on; a reload that finds the configuration unreadable keeps the
  // ads on the air and says so. With nothing on the air it is Start. A
  // reload asked for during a build is done once that build is on the air
  // (at most one waits, the latest), so a storm of reloads still brings new ads.
  bool ReloadOnAir();

  RunOutcome Outcome() const { return shared_.outcome.load(); }
  // Counts loads that ended: the first build of a run and each reload, put
  // on the air or refused. Front ends watch it to say "ready".
  std::uint64_t LoadsDone() const { return shared_.loadsDone.load(); }
  // Whether a reload's store is built and waits for the sending thread to
  // take it at the next section boundary.
  bool NewStoreWaiting() const { return reloader_.NewStoreWaiting(); }
  // Why the last reload left the old ads on the air; empty when it did not.
  std::string ReloadProblem() const { return reloader_.Problem(); }
  // Why the run's sends fail right now ("Nothing reaches 224.1.1.1:10001:
  // Network is unreachable"); empty while they work. Any thread.
  std::string SendFailure() const { return run_.SendFailure(); }
  // The file's ad_version at the last build that gave ads to send; none
  // before one. Any thread.
  std::optional<std::uint8_t> FileVersionAtLastBuild() const {
    return shared_.versions.FileVersionAtLastPick();
  }
  // Datagrams handed to the socket since the engine was made.
  std::uint64_t DatagramsSent() const { return run_.DatagramsSent(); }
  // What is on the air, for a status line: ads sent, ad_version, the
  // rate's datagrams a second and one pass's datagrams; zeros before the
  // first build.
  using OnAir = OnAirFacts;
  OnAir OnAirNow() const { return run_.OnAirNow(); }
  // Whether a run listens on its group for another sender of its PID (on
  // for the network, off for tests that give their own sinks).
  void SetGroupWatch(bool on) { watch_.SetEnabled(on); }
  // What the run says when another sender shares its group and PID; empty
  // while none was heard.
  std::string OtherSenderNote() const { return watch_.Note(); }
  // Told on the sending thread after each send; set before the first Start.
  void SetSendProgress(SendProgress* progress) { run_.SetSendProgress(progress); }
  // What the current (or last) run puts on the air; any thread.
  RunReport Report() const { return run_.Report(); }
  bool StopRequested() const { return shared_.stopRequest.load(); }
  // The continuity counter value the next packet takes; it runs on across runs.
  std::uint8_t NextContinuityCounter() const { return run_.NextContinuityCounter(); }

 private:
  std::unique_ptr<platform::SteadyStoppableWait> ownClock_;
  EngineShared shared_;
  GroupWatch watch_;
  Reloader reloader_{shared_};
  EngineRun run_{shared_, reloader_, watch_};
  std::thread worker_;
};

// "on air: 12 ads, ad_version 5, 181 datagrams/s, one pass 42 s"
std::string DescribeOnAir(const CSendThread::OnAir& onAir);

}  // namespace plakor
