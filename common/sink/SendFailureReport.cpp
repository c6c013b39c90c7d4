#include "common/sink/SendFailureReport.h"

#include <cerrno>
#include <system_error>

#include "common/platform/LineSink.h"

namespace sink {

std::string SystemReason(int error) { return std::system_category().message(error); }

int SendFailureReport::SendDatagram(std::span<const std::uint8_t> datagram) {
  errno = 0;
  const int result = to_.SendDatagram(datagram);
  // The sinks return straight after their send call, so errno is its reason.
  Note(result < 0, errno);
  return result;
}

std::size_t SendFailureReport::SendDatagrams(
    std::span<const std::span<const std::uint8_t>> datagrams) {
  errno = 0;
  const std::size_t sent = to_.SendDatagrams(datagrams);
  Note(sent < datagrams.size(), errno);
  return sent;
}

void SendFailureReport::Note(bool failed, int error) {
  if (failed && !failing_) {
    failing_ = true;
    if (status_ != nullptr) {
      status_->AddNotice("Sending to " + where_ + " fails: " +
                             (error != 0 ? SystemReason(error) : std::string("unknown reason")) +
                             "; sending goes on");
    }
  } else if (!failed && failing_) {
    failing_ = false;
    if (status_ != nullptr) status_->AddLine("Sending to " + where_ + " works again");
  }
}

}  // namespace sink
