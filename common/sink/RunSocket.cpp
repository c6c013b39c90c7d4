/*
 * Gives a sending run one DatagramSink whatever became of its UDP socket. The constructor makes
 * the socket through the given maker, posts one notice when setup failed, and, unless creation
 * failed, builds report_ around it with the destination text, the status sink and the failure
 * state. Out picks report_, else the raw socket, else a sink that drops every send. LocalEndpoint
 * and Interrupt reach the UDP sink only when the made socket is one.
 */
#include "common/sink/RunSocket.h"

#include "common/sink/Ipv4Address.h"

namespace sink {
namespace {

// Sends that go nowhere: what a run has when no socket could be made.
class NoSocket final : public DatagramSink {
 public:
  int SendDatagram(std::span<const std::uint8_t>) override { return -1; }
  std::size_t SendDatagrams(std::span<const std::span<const std::uint8_t>>) override { return 0; }
};

// It keeps no state, so one shared instance serves every run.
NoSocket noSocket;

}  // namespace

std::unique_ptr<DatagramSink> MakeUdpSocket(const UdpOptions& options, SocketSetup& setup,
                                            int& error) {
  auto socket = std::make_unique<UdpDatagramSink>(options);
  // The setup result and errno go back through the out-parameters even when setup failed; the
  // socket is returned either way.
  setup = socket->Setup();
  error = socket->Error();
  return socket;
}

std::string DescribeSocketSetup(SocketSetup setup, int error, std::uint32_t localAddress) {
  const std::string reason = error != 0 ? SystemReason(error) : std::string("unknown reason");
  switch (setup) {
    case SocketSetup::kReady:
      break;
    case SocketSetup::kCreateFailed:
      return "Cannot make the sending socket: " + reason + "; nothing goes out in this run";
    case SocketSetup::kBindFailed:
      // The first send binds it: the default route.
      return "Cannot bind the sending socket to " + FormatIpv4(localAddress) + ": " + reason +
             "; the stream may leave by another interface";
  }
  // kReady yields an empty text, which the constructor takes as nothing to report.
  return {};
}

RunSocket::RunSocket(const UdpOptions& options, platform::LineSink& status,
                     const SocketMaker& make, SendFailureState* failures) {
  int error = 0;
  socket_ = make(options, setup_, error);
  // Null when the maker returns another kind of sink, which turns LocalEndpoint and Interrupt into
  // no-ops.
  network_ = dynamic_cast<UdpDatagramSink*>(socket_.get());
  const std::string problem = DescribeSocketSetup(setup_, error, options.localAddress);
  if (!problem.empty()) status.AddNotice(problem);
  // A socket that was never made fails every send: said once above, not
  // again at every pass.
  if (socket_ != nullptr && setup_ != SocketSetup::kCreateFailed) {
    report_.emplace(*socket_, FormatIpv4(options.destination) + ":" + std::to_string(options.port),
                    status, failures);
  }
}

DatagramSink& RunSocket::Out() {
  if (report_) return *report_;
  if (socket_ != nullptr) return *socket_;
  return noSocket;
}

int RunSocket::SendDatagram(std::span<const std::uint8_t> datagram) {
  return Out().SendDatagram(datagram);
}

std::size_t RunSocket::SendDatagrams(std::span<const std::span<const std::uint8_t>> datagrams) {
  return Out().SendDatagrams(datagrams);
}

std::optional<sockaddr_in> RunSocket::LocalEndpoint() const {
  if (network_ == nullptr) return std::nullopt;
  return network_->LocalEndpoint();
}

void RunSocket::Interrupt() {
  if (network_ != nullptr) network_->Shutdown();
}

}  // namespace sink
