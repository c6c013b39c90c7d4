#pragma once

#include <string_view>

#include "platform/QueuedLineWriter.h"
#include "tidewell/BroadcastLog.h"

namespace tidewell {

// Log lines on standard output without their CR LF, one per line; notices
// on standard error. Both only queue: a stalled terminal or pipe never
// holds up the broadcast thread. Make it after the signal mask is set.
class StdoutLog : public BroadcastLog {
 public:
  StdoutLog();
  void AppendLog(std::string_view line) override;
  void AppendNotice(std::string_view line) override;

 private:
  platform::QueuedLineWriter out_;
  platform::QueuedLineWriter err_;
};

}  // namespace tidewell
