#pragma once

#include <string_view>

namespace platform {

// Where a worker thread's text lines go: the engine's status lines and the
// broadcast thread's log lines, to a window pane, a terminal or a test
// recorder. It is called on the worker, possibly while the front end's own
// thread waits for that worker to stop, so it must return without waiting
// for another thread: the receiver queues its own copy. Lines keep their
// order.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void AddLine(std::string_view line) = 0;
  // A line the operator must not miss: with the others, unless the front
  // end puts it where warnings go. Same rule: no waiting.
  virtual void AddNotice(std::string_view line) { AddLine(line); }
};

}  // namespace platform
