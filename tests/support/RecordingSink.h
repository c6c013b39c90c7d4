#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "common/sink/DatagramSink.h"

namespace sink {

// Keeps every datagram it is given; for tests and in-process receivers.
class RecordingSink : public DatagramSink {
 public:
  int SendDatagram(std::span<const std::uint8_t> datagram) override {
    std::lock_guard lock(mutex_);
    datagrams_.emplace_back(datagram.begin(), datagram.end());
    return static_cast<int>(datagram.size());
  }

  std::vector<std::vector<std::uint8_t>> Datagrams() const {
    std::lock_guard lock(mutex_);
    return datagrams_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> datagrams_;
};

}  // namespace sink
