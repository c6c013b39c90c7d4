#pragma once

#include <cstdio>
#include <string_view>

#include "engine/StatusLineTarget.h"
#include "platform/QueuedLineWriter.h"

namespace plakor {

// Status lines to a stream, one per line. AddStatusLine only queues, so the
// engine never waits for a slow or stalled terminal; the queued line writer
// does the writing, in arrival order.
class QueuedStatusPrinter final : public StatusLineTarget {
 public:
  // Start it after the signal mask is set, so its thread inherits it.
  explicit QueuedStatusPrinter(std::FILE* out);

  void AddStatusLine(std::string_view line) override { writer_.Add(line); }
  // Waits until every line queued so far is written, at most as long as the
  // writer waits at its end for a stalled output.
  void Flush() { writer_.Flush(platform::QueuedLineWriter::kCloseBound); }

 private:
  platform::QueuedLineWriter writer_;
};

}  // namespace plakor
