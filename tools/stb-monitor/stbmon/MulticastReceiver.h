#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/files/UniqueFd.h"
#include "tools/stb-monitor/stbmon/Fault.h"

namespace stbmon {

enum class ReceiveStatus {
  kDatagram,     // `size` bytes were received (size may exceed the buffer: the datagram's true length)
  kTimeout,
  kInterrupted,  // a signal arrived
  kError,
};

struct ReceiveResult {
  ReceiveStatus status = ReceiveStatus::kError;
  std::size_t size = 0;
  std::int64_t receivedNs = -1;  // kernel receive time stamp (CLOCK_REALTIME), when given
  DatagramSource source;         // who sent it
};

// A UDP socket that joins one multicast group on the interface owning a
// given address. The port may be shared with other receivers (address
// reuse); every receive waits at most the given time, so a caller never
// hangs on a silent group.
class MulticastReceiver {
 public:
  static constexpr std::size_t kMaxDatagramBytes = 65536;

  MulticastReceiver() = default;
  MulticastReceiver(const MulticastReceiver&) = delete;
  MulticastReceiver& operator=(const MulticastReceiver&) = delete;

  // Addresses in network order. Returns an empty string on success, else
  // what failed.
  std::string Open(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress);
  // Receives one datagram into `buffer` (which should hold kMaxDatagramBytes).
  ReceiveResult Receive(std::span<std::uint8_t> buffer, int timeoutMs);
  bool IsOpen() const { return fd_.Valid(); }
  // Now on the clock of the receive time stamps.
  static std::int64_t ClockNs();

 private:
  files::UniqueFd fd_;
};

}  // namespace stbmon
