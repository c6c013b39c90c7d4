#pragma once

#include <cstdint>

#include "sink/Ipv4Address.h"
#include "sink/UdpDatagramSink.h"

namespace tidewell {

// The fixed group the channel table goes out to, as the boxes expect it.
constexpr const char* kGroupAddress = "224.1.1.1";
constexpr std::uint16_t kGroupPort = 10001;
constexpr int kMulticastTtl = 128;

// The broadcast socket's options: bound to the sending adapter (network
// order, 0 = any interface), sending to the group.
inline sink::UdpOptions BroadcastSocketOptions(std::uint32_t localAddress) {
  sink::UdpOptions options;
  options.localAddress = localAddress;
  options.destination = sink::InetAddr(kGroupAddress);
  options.port = kGroupPort;
  options.multicastTtl = kMulticastTtl;
  return options;
}

}  // namespace tidewell
