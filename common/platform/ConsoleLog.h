#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/platform/LineSink.h"
#include "common/platform/QueuedLineWriter.h"

namespace platform {

// A headless program's worker lines: status lines on standard output,
// notices on standard error as "PROGRAM: TEXT", each with its journal
// priority under the journal (status 6, notices 4). Both only queue, so a
// stalled terminal or pipe never holds up the worker. Make it after the
// signal mask is set.
class ConsoleLog final : public LineSink {
 public:
  explicit ConsoleLog(std::string_view program);
  // The same onto other descriptors (a test's files).
  ConsoleLog(std::string_view program, int outFd, int errFd);
  void AddLine(std::string_view line) override { out_.AddLine(line); }
  void AddNotice(std::string_view line) override { err_.AddLine(line); }
  // Waits at most `bound` until every line queued so far is written.
  bool Flush(std::chrono::milliseconds bound);

 private:
  QueuedLineWriter out_;
  QueuedLineWriter err_;
};

}  // namespace platform
