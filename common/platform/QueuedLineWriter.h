#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform/LineSink.h"

namespace platform {

// Lines to a file descriptor (standard output, standard error), each ended
// by '\n', written by a thread of its own in arrival order. AddLine only queues
// (a short lock, never a write), so a sending thread never waits for a slow
// or stalled terminal or pipe. Start it after the signal mask is set, so its
// thread inherits the mask.
class QueuedLineWriter final : public LineSink {
 public:
  static constexpr std::size_t kMaxQueuedLines = 10000;  // beyond: dropped and counted
  // At the end, how long the destructor waits for a stalled output before
  // it leaves the rest unwritten.
  static constexpr std::chrono::milliseconds kCloseBound{2000};

  // `unit` names what is dropped in the note "(N <unit> dropped)";
  // `prefix` starts every line written (a priority, a program name).
  explicit QueuedLineWriter(int fd, std::string_view unit = "lines", std::string_view prefix = {});
  ~QueuedLineWriter() override;  // writes what is queued (bounded by kCloseBound), then ends
  QueuedLineWriter(const QueuedLineWriter&) = delete;
  QueuedLineWriter& operator=(const QueuedLineWriter&) = delete;

  // Queues one line; a trailing CR LF or LF of `line` is dropped.
  void AddLine(std::string_view line) override;
  // Waits at most `bound` until every line queued so far is written; false
  // when the output did not take them in time.
  bool Flush(std::chrono::milliseconds bound);

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with the writer thread
};

}  // namespace platform
