/*
 * Makes a factory that builds a fresh UDP socket to the fixed box group and port, bound to the
 * chosen adapter, each time the broadcast loop starts.
 */
#include "tidewell/GroupSocket.h"

#include <memory>

#include "common/sink/Ipv4Address.h"
#include "common/sink/RunSocket.h"

namespace tidewell {

BroadcastSinkFactory GroupSocketFactory(std::uint32_t adapterAddress, platform::LineSink& status) {
  // `status` is captured by reference, so it must outlive every socket made here.
  return [adapterAddress, &status] {
    sink::UdpOptions options;
    options.localAddress = adapterAddress;
    options.destination = sink::InetAddr(kGroupAddress);
    options.port = kGroupPort;
    options.multicastTtl = sink::kMulticastTtl;
    auto socket = std::make_unique<sink::RunSocket>(options, status);
    sink::RunSocket* raw = socket.get();
    // Moving the unique_ptr leaves the socket where it is, so `raw` stays valid while the sink
    // owns the socket.
    return BroadcastSink{std::move(socket), [raw] { raw->Interrupt(); }};
  };
}

}  // namespace tidewell
