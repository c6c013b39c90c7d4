#include "tidewell/cli/StderrMessages.h"

#include <cstdio>

namespace tidewell {

void StderrMessages::ShowMessage(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace tidewell
