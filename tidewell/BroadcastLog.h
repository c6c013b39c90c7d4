#pragma once

#include <string_view>

namespace tidewell {

// Takes the broadcast thread's log lines, one per cycle, in cycle order. It
// is called on the broadcast thread and must not wait for another thread
// (the window queues the line to its own thread).
class BroadcastLog {
 public:
  virtual ~BroadcastLog() = default;
  virtual void AppendLog(std::string_view line) = 0;
  // A line the operator must not miss ("channels not sent:..."): the log
  // unless the front end puts it where warnings go. Same rule: no waiting.
  virtual void AppendNotice(std::string_view line) { AppendLog(line); }
};

}  // namespace tidewell
