#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/files/SentRecord.h"
#include "common/sink/DatagramSink.h"
#include "common/platform/LineSink.h"
#include "common/platform/StoppableWait.h"
#include "tidewell/ChannelSections.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/LocalClock.h"
#include "common/ts/ContinuityCounter.h"

namespace tidewell {

class BroadcastLoop;

// Told on the loop's thread after each cycle (a service's watchdog and
// status); it may read the loop's LastBuild() and Version().
class CycleObserver {
 public:
  virtual ~CycleObserver() = default;
  virtual void AfterCycle(const BroadcastLoop& loop) = 0;
};

struct BroadcastOptions {
  // The least gap between two packets, the boxes' need: measured from the
  // actual previous send, so a late packet is never followed by a burst.
  std::chrono::milliseconds packetPause{10};
  std::uint16_t pid = kChannelPid;
  platform::StoppableWait* wait = nullptr;  // nullptr: the steady clock
  CycleObserver* afterCycle = nullptr;
  // Where what went out last is kept across restarts (nullptr: only in
  // memory, as for a dump).
  const files::SentRecord* sentRecord = nullptr;
};

// The sender's record beside config.txt.
constexpr files::SentRecordFormat kSentRecordFormat{".tidewell.sent", "version"};
// What the running sender publishes for a window beside it (see StatusFile).
constexpr std::string_view kSenderStatusFileName = ".tidewell.status";

// A sink made afresh for each run of the thread, and how to make a send in
// progress return (the UDP socket's Shutdown).
struct BroadcastSink {
  std::unique_ptr<sink::DatagramSink> sink;
  std::function<void()> interrupt;
};
using BroadcastSinkFactory = std::function<BroadcastSink()>;

// "channels not sent:N (six sections are full)": said when the six sections
// cannot carry the whole table.
std::string ChannelsNotSentText(std::size_t channelsLeftOut);

// What the air carries now, for the operator's status line.
struct OnAirStatus {
  bool sent = false;  // at least one section went out in this run
  std::uint8_t version = 0;  // as the sections carry it (5 bits)
  std::size_t sections = 0;
  std::size_t channelsSent = 0;  // the first channelsSent entries of the table
  std::size_t channelCount = 0;
  LocalTime sentAt{};  // when the last section went out
};

// "On air: version 5, 6 sections, 240 of 299 channels, sent 12:06:34".
std::string OnAirText(const OnAirStatus& status);

// The broadcast thread: each cycle rebuilds the sections from the table,
// advances the version when an update was requested, sends one section
// (the sections in turn) as 188-byte TS packets, one per datagram, logs the
// cycle and waits for the send period.
class BroadcastLoop {
 public:
  // With one sink for the loop's whole life (a file, a recorder).
  BroadcastLoop(ChannelTable& table, sink::DatagramSink& sink, LocalClock& clock,
                platform::LineSink& log, BroadcastOptions options = {});
  // With a sink made at every Start and dropped at Stop, so Stop then Start
  // sends again through a fresh socket.
  BroadcastLoop(ChannelTable& table, BroadcastSinkFactory makeSink, LocalClock& clock,
                platform::LineSink& log, BroadcastOptions options = {});
  ~BroadcastLoop();
  BroadcastLoop(const BroadcastLoop&) = delete;
  BroadcastLoop& operator=(const BroadcastLoop&) = delete;

  // Starts the thread. `interruptSink` is called by Stop so that a send in
  // progress returns (the UDP sink's Shutdown); a loop made with a sink
  // factory takes the factory's instead. False, with nothing started and the
  // reason in Refusal(), while the record of what was sent cannot be read
  // and the table knows nothing sent by this process.
  bool Start(std::function<void()> interruptSink = {});
  // The first run of the program learns what went out before it started;
  // false, with the reason in Refusal(), as Start says. Start calls it.
  bool LearnWhatWasSent();
  // Why the last Start refused; empty when it did not.
  const std::string& Refusal() const { return refusal_; }
  // Sets the stop flag, wakes every wait, interrupts the sink and joins.
  // Returns within one packet pause or send; safe to call twice.
  void Stop();
  bool Running() const { return thread_.joinable(); }
  // The wake event: cuts the current send-period wait short (once). Called
  // after a reload or a new send period, so the change takes effect at once.
  void Wake();

  // One cycle without the wait that follows it: build, version step, log
  // line, one section sent. Used by the thread; tests drive it directly.
  void RunCycle();
  // The wait after a cycle: the send period, read afresh, from now. A wake
  // or a stop cuts it. True when the loop is stopping.
  bool WaitSendPeriod();
  // Clears and rebuilds the six buffers (taking a pending update request);
  // returns the number of sections.
  std::size_t BuildSections();
  // Sends the section in buffer `index` packet by packet, pausing after each
  // packet; returns the sum of the send results (188 or -1 per packet).
  int SendSection(std::size_t index);

  const SectionBuffers& Buffers() const { return buffers_; }
  // What the last build produced.
  const SectionBuild& LastBuild() const { return lastBuild_; }
  // What went out last; any thread.
  OnAirStatus Status() const;
  // The table version of the last build.
  std::uint8_t Version() const { return version_; }

 private:
  void BroadcastThread();
  // Stores what the last build put on the air when the record differs.
  void KeepRecord();

  ChannelTable& table_;
  sink::DatagramSink* sink_ = nullptr;
  BroadcastSinkFactory makeSink_;
  BroadcastSink ownSink_;  // the factory's sink; without one, only Start's interrupt
  LocalClock& clock_;
  platform::LineSink& log_;
  BroadcastOptions options_;
  platform::SteadyStoppableWait steadyWait_;
  platform::StoppableWait& wait_;  // the stop flag and the wake event live here

  SectionBuffers buffers_{};
  SectionBuild lastBuild_;
  std::uint8_t version_ = 0;
  std::optional<files::SentContent> recorded_;  // what the record holds
  bool recordLoaded_ = false;
  bool recordFailureSaid_ = false;
  std::string refusal_;
  std::size_t sectionCount_ = 0;
  std::size_t reportedLeftOut_ = 0;
  std::uint8_t cycle_ = 0;
  int previousSent_ = 0;
  ts::ContinuityCounter counter_;

  mutable std::mutex statusMutex_;
  OnAirStatus status_;

  std::thread thread_;
};

}  // namespace tidewell
