#pragma once

#include <string_view>

#include "tidewell/BroadcastLog.h"

namespace tidewell {

// Log lines on standard output without their CR LF, one per line, flushed
// so that a reader of a pipe sees each cycle at once.
class StdoutLog : public BroadcastLog {
 public:
  void AppendLog(std::string_view line) override;
};

}  // namespace tidewell
