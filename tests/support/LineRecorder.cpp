/*
 * Collects lines under one mutex. AddLine notifies after unlocking, and WaitForLines checks the
 * count first, so lines that arrived before the wait already count.
 */
#include "tests/support/LineRecorder.h"

#include <algorithm>

namespace testsupport {

void LineRecorder::AddLine(std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  changed_.notify_all();
}

std::vector<std::string> LineRecorder::Lines() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers read it without holding the lock.
  return lines_;
}

bool LineRecorder::Contains(std::string_view line) const {
  std::lock_guard lock(mutex_);
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

bool LineRecorder::WaitForLines(std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return lines_.size() >= count; });
}

}  // namespace testsupport
