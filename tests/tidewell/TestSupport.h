#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestFiles.h"
#include "tidewell/BroadcastLog.h"
#include "tidewell/BroadcastTimer.h"
#include "tidewell/ChannelEntry.h"
#include "tidewell/LocalClock.h"
#include "tidewell/MessageSink.h"

namespace tidewell::test {

class RecordingMessages : public MessageSink {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void ShowWarning(std::string_view text) override { warnings.emplace_back(text); }
  std::vector<std::string> messages;
  std::vector<std::string> warnings;
};

class RecordingLog : public BroadcastLog {
 public:
  void AppendLog(std::string_view line) override;
  std::vector<std::string> Lines() const;
  // Waits (bounded) until at least `count` lines arrived.
  bool WaitForLines(std::size_t count, std::chrono::milliseconds bound) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
};

class FixedClock : public LocalClock {
 public:
  explicit FixedClock(LocalTime time) : time_(time) {}
  LocalTime Now() override { return time_; }

 private:
  LocalTime time_;
};

// Steady time that moves only when the loop waits (to the wait's deadline,
// unless the wait is already cut) or when a test moves it. One thread only.
class FakeTimer : public BroadcastTimer {
 public:
  TimePoint Now() override { return now_; }
  void WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint deadline,
                 const std::function<bool()>& done) override {
    if (!done() && deadline > now_) now_ = deadline;
  }
  void Advance(std::chrono::milliseconds by) { now_ += by; }
  // Milliseconds since the start.
  double Ms() const {
    return std::chrono::duration<double, std::milli>(now_ - TimePoint{}).count();
  }

 private:
  TimePoint now_{};
};

// 1 November 2016, 03:17:20: the time descriptor BC 06 10 0B 01 03 11 14.
constexpr LocalTime kExampleTime{2016, 11, 1, 3, 17, 20};

ChannelEntry MakeEntry(std::int32_t number, std::string name, std::string address = "224.1.1.5",
                       std::int32_t port = 5000);

using testsupport::ReadFile;
using testsupport::WriteFile;

}  // namespace tidewell::test
