#pragma once

#include <mutex>
#include <string>

#include "common/sink/DatagramSink.h"
#include "common/platform/LineSink.h"

namespace sink {

// Whether the sends of a run fail right now, and why: written by the
// sending thread at each change, read by a front end on its own thread.
class SendFailureState {
 public:
  // "Nothing reaches 224.1.1.1:10001: Network is unreachable"; empty while sends work.
  std::string Current() const;
  void Set(std::string failure);
  void Clear() { Set({}); }

 private:
  mutable std::mutex mutex_;
  std::string failure_;
};

// Passes datagrams on and names, once each, the moment sends start failing
// (with the system's reason) and the moment they work again. Sending goes on
// either way; a failed send still counts for the pacing. A notice names the
// failure, a status line the recovery.
class SendFailureReport final : public DatagramSink {
 public:
  // `where` names the destination in the lines, e.g. "224.1.1.1:10001".
  // `state`, when given, follows the failure as it starts and ends.
  SendFailureReport(DatagramSink& to, std::string where, platform::LineSink& status,
                    SendFailureState* state = nullptr)
      : to_(to), where_(std::move(where)), status_(status), state_(state) {}

  int SendDatagram(std::span<const std::uint8_t> datagram) override;
  std::size_t SendDatagrams(std::span<const std::span<const std::uint8_t>> datagrams) override;

 private:
  DatagramSink& to_;
  std::string where_;
  platform::LineSink& status_;
  SendFailureState* state_;
  bool failing_ = false;

  void Note(bool failed, int error);
};

// The system's words for an errno value; thread-safe.
std::string SystemReason(int error);

// What a failing send means for the boxes: "Nothing reaches 224.1.1.1:10001:
// Network is unreachable". `error` 0: the reason is unknown.
std::string DescribeSendFailure(const std::string& where, int error);

}  // namespace sink
