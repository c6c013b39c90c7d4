#pragma once

#include <string>

#include "common/sink/DatagramSink.h"
#include "common/platform/LineSink.h"

namespace sink {

// Passes datagrams on and names, once each, the moment sends start failing
// (with the system's reason) and the moment they work again. Sending goes on
// either way; a failed send still counts for the pacing. A notice names the
// failure, a status line the recovery.
class SendFailureReport final : public DatagramSink {
 public:
  // `where` names the destination in the lines, e.g. "224.1.1.1:10001".
  SendFailureReport(DatagramSink& to, std::string where, platform::LineSink* status)
      : to_(to), where_(std::move(where)), status_(status) {}

  int SendDatagram(std::span<const std::uint8_t> datagram) override;
  std::size_t SendDatagrams(std::span<const std::span<const std::uint8_t>> datagrams) override;

 private:
  DatagramSink& to_;
  std::string where_;
  platform::LineSink* status_;
  bool failing_ = false;

  void Note(bool failed, int error);
};

// The system's words for an errno value; thread-safe.
std::string SystemReason(int error);

}  // namespace sink
