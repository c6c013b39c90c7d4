#include "tidewell/GroupSocket.h"

#include <memory>

#include "common/sink/Ipv4Address.h"
#include "common/sink/UdpDatagramSink.h"

namespace tidewell {

BroadcastSinkFactory GroupSocketFactory(std::uint32_t adapterAddress) {
  return [adapterAddress] {
    sink::UdpOptions options;
    options.localAddress = adapterAddress;
    options.destination = sink::InetAddr(kGroupAddress);
    options.port = kGroupPort;
    options.multicastTtl = kMulticastTtl;
    auto socket = std::make_unique<sink::UdpDatagramSink>(options);
    sink::UdpDatagramSink* raw = socket.get();
    return BroadcastSink{std::move(socket), [raw] { raw->Shutdown(); }};
  };
}

}  // namespace tidewell
