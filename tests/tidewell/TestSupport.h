#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/support/FakeStoppableWait.h"
#include "tests/support/LineRecorder.h"
#include "tidewell/ChannelEntry.h"
#include "tidewell/LocalClock.h"
#include "common/platform/LineSink.h"

namespace tidewell::test {

class RecordingMessages : public platform::LineSink {
 public:
  void AddLine(std::string_view text) override { messages.emplace_back(text); }
  // Notices go to warnings, apart from messages, so each can be checked alone.
  void AddNotice(std::string_view text) override { warnings.emplace_back(text); }
  std::vector<std::string> messages;
  std::vector<std::string> warnings;
};

class FixedClock : public LocalClock {
 public:
  explicit FixedClock(LocalTime time) : time_(time) {}
  LocalTime Now() override { return time_; }

 private:
  LocalTime time_;
};

// 1 November 2016, 03:17:20: the time descriptor BC 06 10 0B 01 03 11 14.
constexpr LocalTime kExampleTime{2016, 11, 1, 3, 17, 20};

ChannelEntry MakeEntry(std::int32_t number, std::string name, std::string address = "224.1.1.5",
                       std::int32_t port = 5000);

using testsupport::ReadFile;
using testsupport::WriteFile;

}  // namespace tidewell::test
