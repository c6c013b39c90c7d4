#include "tidewell/BroadcastLoop.h"

#include <array>
#include <cstdio>

#include "ts/SectionPacketizer.h"

namespace tidewell {
namespace {

using Clock = std::chrono::steady_clock;

// Further behind its deadline than this (a wake, a stalled machine) the
// pacing starts afresh from now instead of sending a burst to catch up.
constexpr auto kMaxLag = std::chrono::milliseconds(100);
constexpr std::size_t kLogLineBytes = 128;

}  // namespace

BroadcastLoop::BroadcastLoop(ChannelTable& table, sink::DatagramSink& sink, LocalClock& clock,
                             BroadcastLog& log, BroadcastOptions options)
    : table_(table), sink_(sink), clock_(clock), log_(log), options_(options) {}

BroadcastLoop::~BroadcastLoop() { Stop(); }

void BroadcastLoop::Start(std::function<void()> interruptSink) {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(waitMutex_);
    stop_ = false;
  }
  interruptSink_ = std::move(interruptSink);
  thread_ = std::thread([this] { BroadcastThread(); });
}

void BroadcastLoop::Stop() {
  {
    std::lock_guard lock(waitMutex_);
    stop_ = true;
  }
  waitCondition_.notify_all();
  if (!thread_.joinable()) return;
  if (interruptSink_) interruptSink_();
  thread_.join();
}

void BroadcastLoop::Wake() {
  {
    std::lock_guard lock(waitMutex_);
    woken_ = true;
  }
  waitCondition_.notify_all();
}

bool BroadcastLoop::Stopping() {
  std::lock_guard lock(waitMutex_);
  return stop_;
}

bool BroadcastLoop::WaitUntil(Clock::time_point deadline, bool wakeCuts) {
  std::unique_lock lock(waitMutex_);
  waitCondition_.wait_until(lock, deadline, [&] { return stop_ || (wakeCuts && woken_); });
  if (wakeCuts && woken_) {
    woken_ = false;  // an auto-reset event: one wake cuts one wait
    due_ = Clock::now();
  }
  return stop_;
}

std::size_t BroadcastLoop::BuildSections() {
  const auto [build, version] = table_.BuildSections(clock_.Now(), buffers_);
  lastBuild_ = build;
  version_ = version;
  sectionCount_ = 0;
  while (sectionCount_ < kMaxSections && buffers_[sectionCount_][0] == kChannelTableId)
    ++sectionCount_;
  return sectionCount_;
}

void BroadcastLoop::RunCycle() {
  BuildSections();
  std::array<char, kLogLineBytes> line{};
  std::snprintf(line.data(), line.size(),
                "play list:update,section(%02d):%d,%d,len:%d,sent:%d,\r\n",
                static_cast<int>(version_), static_cast<int>(sectionCount_),
                static_cast<int>(cycle_), static_cast<int>(lastBuild_.totalLength), previousSent_);
  if (sectionCount_ > 0) {
    previousSent_ = SendSection(cycle_ % sectionCount_);
    ++cycle_;
  }
  log_.AppendLog(line.data());

  // Said once when the number changes, not every cycle.
  if (lastBuild_.channelsLeftOut != reportedLeftOut_) {
    reportedLeftOut_ = lastBuild_.channelsLeftOut;
    if (reportedLeftOut_ > 0) {
      std::snprintf(line.data(), line.size(), "channels not sent:%d (six sections are full)\r\n",
                    static_cast<int>(reportedLeftOut_));
      log_.AppendLog(line.data());
    }
  }
}

int BroadcastLoop::SendSection(std::size_t index) {
  if (index >= kMaxSections) return 0;
  const auto now = Clock::now();
  if (due_ + kMaxLag < now) due_ = now;

  ts::SectionPacketizer packetizer(buffers_[index], options_.pid, counter_);
  ts::Packet packet{};
  int sum = 0;
  while (!packetizer.Done()) {
    packetizer.WriteNext(packet);
    sum += sink_.SendDatagram(packet);
    if (options_.packetPause.count() > 0) {
      due_ += options_.packetPause;
      if (WaitUntil(due_, false)) break;
    }
  }
  return sum;
}

void BroadcastLoop::BroadcastThread() {
  due_ = Clock::now();
  while (!Stopping()) {
    RunCycle();
    // The send period is read afresh for every wait.
    due_ += std::chrono::milliseconds(table_.SendPeriodMs());
    if (WaitUntil(due_, true)) break;
  }
}

}  // namespace tidewell
