/*
 * Builds a ConsoleLog on two QueuedLineWriters, standard output with the status prefix and
 * standard error with the warning prefix and program name, and flushes both within a bound.
 */
#include "common/platform/ConsoleLog.h"

#include <unistd.h>

#include <cstdio>

#include "common/platform/OperatorStreams.h"

namespace platform {
namespace {

// What stdio holds goes out before the queued lines.
int Flushed(std::FILE* stream, int fd) {
  std::fflush(stream);
  return fd;
}

}  // namespace

ConsoleLog::ConsoleLog(std::string_view program)
    : ConsoleLog(program, Flushed(stdout, STDOUT_FILENO), Flushed(stderr, STDERR_FILENO)) {}

ConsoleLog::ConsoleLog(std::string_view program, int outFd, int errFd)
    : out_(outFd, "status lines", PriorityPrefix(Priority::kStatus)),
      err_(errFd, "warnings", PriorityPrefix(Priority::kWarning) + std::string(program) + ": ") {}

bool ConsoleLog::Flush(std::chrono::milliseconds bound) {
  const bool out = out_.Flush(bound);
  // The error queue is flushed even when the output flush fails, each with the full bound, so the
  // whole wait can reach twice the bound.
  return err_.Flush(bound) && out;
}

}  // namespace platform
