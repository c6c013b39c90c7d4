#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/platform/LineSink.h"
#include "common/sink/DatagramSink.h"
#include "common/sink/SendFailureReport.h"
#include "common/sink/UdpDatagramSink.h"

namespace sink {

// Makes a run's socket from its options and tells how its setup went, with
// the errno of the call that failed (0 when ready). The network's maker is
// MakeUdpSocket; tests pass their own.
using SocketMaker = std::function<std::unique_ptr<DatagramSink>(
    const UdpOptions& options, SocketSetup& setup, int& error)>;

// A UdpDatagramSink for `options`.
std::unique_ptr<DatagramSink> MakeUdpSocket(const UdpOptions& options, SocketSetup& setup,
                                            int& error);

// What the operator is told of a socket that could not be prepared; empty
// when it is ready. `localAddress` is the address it was to be bound to.
std::string DescribeSocketSetup(SocketSetup setup, int error, std::uint32_t localAddress);

// The sending socket of one run of a send loop (the ad stream's and the
// channel table's): made at the start of the run, bound to the sending
// adapter, with the group, the port and the time-to-live of its options,
// and dropped at the end of the run, so the next one binds afresh. A setup
// that failed is named once in `status`; sends that start failing and
// recover are named once each. Sending goes on either way.
class RunSocket final : public DatagramSink {
 public:
  // `failures`, when given, follows whether sends fail right now.
  RunSocket(const UdpOptions& options, platform::LineSink& status,
            const SocketMaker& make = MakeUdpSocket, SendFailureState* failures = nullptr);
  RunSocket(const RunSocket&) = delete;
  RunSocket& operator=(const RunSocket&) = delete;

  SocketSetup Setup() const { return setup_; }
  int SendDatagram(std::span<const std::uint8_t> datagram) override;
  std::size_t SendDatagrams(std::span<const std::span<const std::uint8_t>> datagrams) override;
  // The address and port the network socket sends from; none for a socket
  // that is not the network's.
  std::optional<sockaddr_in> LocalEndpoint() const;
  // Makes a send in progress return; may be called from another thread
  // while the run's thread sends.
  void Interrupt();

 private:
  std::unique_ptr<DatagramSink> socket_;
  UdpDatagramSink* network_ = nullptr;  // socket_, when it is the network's
  SocketSetup setup_ = SocketSetup::kCreateFailed;
  std::optional<SendFailureReport> report_;  // once a socket could be made
  DatagramSink& Out();
};

}  // namespace sink
