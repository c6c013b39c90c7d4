#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/LineSink.h"

namespace testsupport {

// Keeps every line a worker hands over, notices among them; thread-safe.
class LineRecorder final : public platform::LineSink {
 public:
  void AddLine(std::string_view line) override;
  std::vector<std::string> Lines() const;
  bool Contains(std::string_view line) const;
  // Waits at most `bound` until at least `count` lines arrived.
  bool WaitForLines(std::size_t count, std::chrono::milliseconds bound) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace testsupport
