/*
 * Wraps a datagram sink and reports only changes between failing and working. The first failure
 * after success adds one notice with the system's reason, and the first success after failures
 * adds one line. Sends in between say nothing, so a lasting failure does not flood the status.
 */
#include "engine/SendFailureReport.h"

#include <cerrno>
#include <system_error>

#include "platform/LineSink.h"

namespace plakor {

std::string SystemReason(int error) { return std::system_category().message(error); }

int SendFailureReport::SendDatagram(std::span<const std::uint8_t> datagram) {
  // Cleared first, so a value left from earlier is not taken as this send's reason; 0 afterwards
  // prints "unknown reason".
  errno = 0;
  const int result = to_.SendDatagram(datagram);
  // The sinks return straight after their send call, so errno is its reason.
  const int error = errno;
  if (result < 0 && !failing_) {
    failing_ = true;
    if (status_ != nullptr) {
      status_->AddNotice("Sending to " + where_ + " fails: " +
                             (error != 0 ? SystemReason(error) : std::string("unknown reason")) +
                             "; sending goes on");
    }
  } else if (result >= 0 && failing_) {
    failing_ = false;
    if (status_ != nullptr) status_->AddLine("Sending to " + where_ + " works again");
  }
  return result;
}

}  // namespace plakor
