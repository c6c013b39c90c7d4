#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/StatusLineTarget.h"

namespace plakor {

// Status lines to a stream, one per line, flushed. AddStatusLine only queues
// (a short lock, never a write), so the engine never waits for a slow or
// stalled terminal; a thread of its own does the writing, in arrival order.
class QueuedStatusPrinter final : public StatusLineTarget {
 public:
  static constexpr std::size_t kMaxQueuedLines =
      10000;  // beyond this, lines are dropped and counted

  // Start it after the signal mask is set, so its thread inherits it.
  explicit QueuedStatusPrinter(std::FILE* out);
  ~QueuedStatusPrinter() override;  // writes what is queued, then ends
  QueuedStatusPrinter(const QueuedStatusPrinter&) = delete;
  QueuedStatusPrinter& operator=(const QueuedStatusPrinter&) = delete;

  void AddStatusLine(std::string_view line) override;
  // Waits until every line queued so far is written.
  void Flush();

 private:
  void WriterMain();

  std::FILE* out_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable written_;
  std::deque<std::string> lines_;
  std::size_t dropped_ = 0;
  std::uint64_t added_ = 0;
  std::uint64_t done_ = 0;
  bool closing_ = false;
  std::thread writer_;
};

}  // namespace plakor
