#pragma once

#include <string_view>

#include "platform/QueuedLineWriter.h"
#include "platform/LineSink.h"

namespace tidewell {

// Log lines on standard output without their CR LF, one per line; notices
// on standard error. Both only queue: a stalled terminal or pipe never
// holds up the broadcast thread. Make it after the signal mask is set.
class StdoutLog final : public platform::LineSink {
 public:
  StdoutLog();
  void AddLine(std::string_view line) override;
  void AddNotice(std::string_view line) override;

 private:
  platform::QueuedLineWriter out_;
  platform::QueuedLineWriter err_;
};

}  // namespace tidewell
