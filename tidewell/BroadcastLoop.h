#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "sink/DatagramSink.h"
#include "tidewell/BroadcastLog.h"
#include "tidewell/ChannelSections.h"
#include "tidewell/ChannelTable.h"
#include "tidewell/LocalClock.h"
#include "ts/ContinuityCounter.h"

namespace tidewell {

struct BroadcastOptions {
  std::chrono::milliseconds packetPause{
      10};  // after every packet; holds the rate near 100 packets/s
  std::uint16_t pid = kChannelPid;
};

// The broadcast thread: each cycle rebuilds the sections from the table,
// advances the version when an update was requested, sends one section
// (the sections in turn) as 188-byte TS packets, one per datagram, logs the
// cycle and waits for the send period.
class BroadcastLoop {
 public:
  BroadcastLoop(ChannelTable& table, sink::DatagramSink& sink, LocalClock& clock, BroadcastLog& log,
                BroadcastOptions options = {});
  ~BroadcastLoop();
  BroadcastLoop(const BroadcastLoop&) = delete;
  BroadcastLoop& operator=(const BroadcastLoop&) = delete;

  // Starts the thread. `interruptSink` is called by Stop so that a send in
  // progress returns (the UDP sink's Shutdown).
  void Start(std::function<void()> interruptSink = {});
  // Sets the stop flag, wakes every wait, interrupts the sink and joins.
  // Returns within one packet pause or send; safe to call twice.
  void Stop();
  // The wake event: cuts the current send-period wait short (once).
  void Wake();

  // One cycle without the wait that follows it: build, version step, log
  // line, one section sent. Used by the thread; tests drive it directly.
  void RunCycle();
  // Clears and rebuilds the six buffers (taking a pending update request);
  // returns the number of sections.
  std::size_t BuildSections();
  // Sends the section in buffer `index` packet by packet, pausing after each
  // packet; returns the sum of the send results (188 or -1 per packet).
  int SendSection(std::size_t index);

  const SectionBuffers& Buffers() const { return buffers_; }

 private:
  void BroadcastThread();
  // Waits until `deadline` on the steady clock; true when stopped. With
  // `wakeCuts` the wake event ends the wait too.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline, bool wakeCuts);
  bool Stopping();

  ChannelTable& table_;
  sink::DatagramSink& sink_;
  LocalClock& clock_;
  BroadcastLog& log_;
  BroadcastOptions options_;

  SectionBuffers buffers_{};
  SectionBuild lastBuild_;
  std::uint8_t version_ = 0;
  std::size_t sectionCount_ = 0;
  std::size_t reportedLeftOut_ = 0;
  std::uint8_t cycle_ = 0;
  int previousSent_ = 0;
  ts::ContinuityCounter counter_;
  // Absolute pacing on the steady clock: each pause ends a fixed time after
  // the previous deadline, so sleep overshoot does not add up.
  std::chrono::steady_clock::time_point due_{};

  std::mutex waitMutex_;
  std::condition_variable waitCondition_;
  bool stop_ = false;
  bool woken_ = false;
  std::function<void()> interruptSink_;
  std::thread thread_;
};

}  // namespace tidewell
