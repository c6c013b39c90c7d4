/*
 * Wraps another sink and watches each send for the moment it starts failing and the moment it
 * recovers. Before each send errno is cleared, so after it errno holds that send's reason. Note
 * keeps `failing_`, so one notice marks the start of a run of failures and one status line marks
 * its end. The optional SendFailureState takes the same changes under its mutex, for a reader on
 * another thread.
 */
#include "common/sink/SendFailureReport.h"

#include <cerrno>
#include <system_error>

#include "common/platform/LineSink.h"

namespace sink {

std::string SystemReason(int error) { return std::system_category().message(error); }

namespace {
// An errno of 0 reads "unknown reason" rather than the system's message for 0.
std::string ReasonOf(int error) { return error != 0 ? SystemReason(error) : std::string("unknown reason"); }
}  // namespace

std::string DescribeSendFailure(const std::string& where, int error) {
  return "Nothing reaches " + where + ": " + ReasonOf(error);
}

std::string SendFailureState::Current() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void SendFailureState::Set(std::string failure) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
}

int SendFailureReport::SendDatagram(std::span<const std::uint8_t> datagram) {
  // Cleared so that a sink failing without setting errno yields 0, not a stale value left by an
  // earlier call.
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
  // A batch counts as failed when any datagram is missing, e.g. 3 of 4 sent.
  Note(sent < datagrams.size(), errno);
  return sent;
}

void SendFailureReport::Note(bool failed, int error) {
  // Only a change is reported; further failures in a row stay silent.
  if (failed && !failing_) {
    failing_ = true;
    if (state_ != nullptr) state_->Set(DescribeSendFailure(where_, error));
    status_.AddNotice("Sending to " + where_ + " fails: " + ReasonOf(error) + "; sending goes on");
  } else if (!failed && failing_) {
    failing_ = false;
    if (state_ != nullptr) state_->Clear();
    status_.AddLine("Sending to " + where_ + " works again");
  }
}

}  // namespace sink
