/*
 * Passes log lines as given to the queued standard-output writer, and notices to the
 * standard-error writer with a "tidewell: " prefix.
 */
#include "tidewell/cli/StdoutLog.h"

#include <unistd.h>

#include <string>

namespace tidewell {

StdoutLog::StdoutLog() : out_(STDOUT_FILENO), err_(STDERR_FILENO) {}

void StdoutLog::AddLine(std::string_view line) { out_.AddLine(line); }

void StdoutLog::AddNotice(std::string_view line) {
  err_.AddLine("tidewell: " + std::string(line));
}

}  // namespace tidewell
