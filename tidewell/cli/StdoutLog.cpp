#include "tidewell/cli/StdoutLog.h"

#include <unistd.h>

#include <string>

namespace tidewell {

StdoutLog::StdoutLog() : out_(STDOUT_FILENO), err_(STDERR_FILENO) {}

void StdoutLog::AppendLog(std::string_view line) { out_.Add(line); }

void StdoutLog::AppendNotice(std::string_view line) { err_.Add("tidewell: " + std::string(line)); }

}  // namespace tidewell
