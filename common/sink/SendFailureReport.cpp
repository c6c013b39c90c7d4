#include "sink/SendFailureReport.h"

#include <cerrno>
#include <system_error>

namespace sink {

int SendFailureReport::SendDatagram(std::span<const std::uint8_t> datagram) {
  errno = 0;
  const int result = to_.SendDatagram(datagram);
  // The sinks return straight after their send call, so errno is its reason.
  const int error = errno;
  if (result < 0 && !failing_) {
    failing_ = true;
    if (status_ != nullptr) {
      status_->AddNotice("Sending to " + where_ + " fails: " +
                         (error != 0 ? std::system_category().message(error)
                                     : std::string("unknown reason")) +
                         "; sending goes on");
    }
  } else if (result >= 0 && failing_) {
    failing_ = false;
    if (status_ != nullptr) status_->AddLine("Sending to " + where_ + " works again");
  }
  return result;
}

}  // namespace sink
