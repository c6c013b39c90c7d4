#pragma once

#include <cstdint>
#include <string_view>

#include "common/sink/Ipv4Address.h"
#include "common/sink/UdpDatagramSink.h"

namespace testsupport {

// A sender to `group`:`port` whose datagrams leave through lo, where the
// test's receivers join the group (inside the test's private network
// namespace, the multicast range routed to lo).
inline sink::UdpOptions LoopbackGroupSender(std::string_view group, std::uint16_t port) {
  sink::UdpOptions options;
  options.localAddress = sink::InetAddr("127.0.0.1");
  options.destination = sink::InetAddr(group);
  options.port = port;
  return options;
}

}  // namespace testsupport
