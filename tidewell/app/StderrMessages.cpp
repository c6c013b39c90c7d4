/*
 * Sends each reader message line to standard error as a tidewell warning.
 */
#include "tidewell/app/StderrMessages.h"

#include "common/platform/OperatorStreams.h"

namespace tidewell {

void StderrMessages::AddLine(std::string_view text) {
  platform::WarnOnStderr("tidewell", text);
}

}  // namespace tidewell
