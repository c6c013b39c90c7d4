#pragma once

#include <string>

#include "platform/LineSink.h"
#include "sink/DatagramSink.h"

namespace sink {

// Passes datagrams on and names, once each, the moment sends start failing
// (with the system's reason, as a notice) and the moment they work again.
// Sending goes on either way.
class SendFailureReport final : public DatagramSink {
 public:
  // `where` names the destination in the lines, e.g. "224.1.1.1:10001".
  SendFailureReport(DatagramSink& to, std::string where, platform::LineSink* status)
      : to_(to), where_(std::move(where)), status_(status) {}

  int SendDatagram(std::span<const std::uint8_t> datagram) override;

 private:
  DatagramSink& to_;
  std::string where_;
  platform::LineSink* status_;
  bool failing_ = false;
};

}  // namespace sink
