#pragma once

#include <string_view>

namespace platform {

// Where text lines for the operator go: the engine's status lines, the
// broadcast thread's log lines and the channel list reader's messages, to a
// window pane or message box, a terminal or a test recorder. Texts are
// bytes: the system's own texts are UTF-8, parts copied from a file stay as
// they are. It may be called on a worker, possibly while the front end's own
// thread waits for that worker to stop, so it must return without waiting
// for another thread: the receiver queues its own copy. Lines keep their
// order.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void AddLine(std::string_view line) = 0;
  // A line the operator must not miss (a failure named, a value that will
  // not go out as written): with the others, unless the front end puts it
  // where warnings go. Same rule: no waiting.
  virtual void AddNotice(std::string_view line) { AddLine(line); }
};

// Drops every line: for a caller that wants no report.
class NullLineSink final : public LineSink {
 public:
  void AddLine(std::string_view) override {}
  void AddNotice(std::string_view) override {}
};

// One shared sink that drops every line; it holds no state, so any thread
// may use it.
inline LineSink& NoLines() {
  static NullLineSink none;
  return none;
}

}  // namespace platform
