#pragma once

#include <cstdint>
#include <span>

namespace sink {

// Where a sending loop puts its datagrams: the network, a TS file, or a test
// recorder. The same loop feeds every kind, so what a file or a recorder
// receives is what the network carries.
class DatagramSink {
 public:
  virtual ~DatagramSink() = default;
  // Returns the number of bytes sent, or -1 when the send failed.
  virtual int SendDatagram(std::span<const std::uint8_t> datagram) = 0;
};

}  // namespace sink
