#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Waits until `condition()` holds, checking it every millisecond; false when
// `bound` passed first (the bound only catches a hang). For conditions no one
// signals, such as a sink filled by another thread.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
