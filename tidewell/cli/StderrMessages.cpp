/*
 * Shows each message of the core as a warning on standard error under the name "tidewell".
 */
#include "tidewell/cli/StderrMessages.h"

#include "platform/OperatorStreams.h"

namespace tidewell {

void StderrMessages::ShowMessage(std::string_view text) {
  platform::WarnOnStderr("tidewell", text);
}

}  // namespace tidewell
