#include "tidewell/cli/StdoutLog.h"

#include <cstdio>

namespace tidewell {

void StdoutLog::AppendLog(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace tidewell
