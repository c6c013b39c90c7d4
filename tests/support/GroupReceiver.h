#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/files/UniqueFd.h"

namespace testsupport {

// A receiver joined to a multicast group on lo (every test runs in its own
// network namespace), with a deep queue so a fast sender loses nothing.
class GroupReceiver {
 public:
  GroupReceiver(const std::string& group, std::uint16_t port);

  bool Ready() const { return ready_; }
  // One datagram; empty when none came within `bound`.
  std::vector<std::uint8_t> Receive(std::chrono::milliseconds bound = std::chrono::seconds(2));
  // The source port of the datagram Receive returned last: one sending
  // socket keeps it.
  std::uint16_t LastSourcePort() const { return lastSourcePort_; }

 private:
  files::UniqueFd fd_;
  bool ready_ = false;
  std::uint16_t lastSourcePort_ = 0;
};

}  // namespace testsupport
