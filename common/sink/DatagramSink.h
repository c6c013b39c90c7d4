#pragma once

#include <cstddef>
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
  // Several datagrams in order, in one system call where the sink can;
  // returns how many were sent (the others failed). By default one by one.
  virtual std::size_t SendDatagrams(std::span<const std::span<const std::uint8_t>> datagrams) {
    std::size_t sent = 0;
    for (const auto datagram : datagrams) {
      if (SendDatagram(datagram) >= 0) ++sent;
    }
    return sent;
  }
};

}  // namespace sink
