#pragma once

// GroupWatchSocket: the group watch's socket, joined to the group a run
// sends to, and the filter that keeps the run's own datagrams in the kernel.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/files/UniqueFd.h"

namespace plakor {

// Listens on the group a run sends to (multicast loop-back brings the
// run's own datagrams back too) and finds datagrams of the run's PID that
// came from another sender: two senders on one group and PID corrupt each
// other's stream at every box.
class GroupWatchSocket {
 public:
  // Addresses in network order, the port in host order; `interfaceAddress`
  // 0 joins where the routing sends the group. Empty on success, else what failed.
  std::string Open(std::uint32_t group, std::uint16_t port, std::uint32_t interfaceAddress);
  // Has the kernel drop, before they wake anyone, the datagrams whose first
  // packet does not carry `pid` and those sent from `own` (the run's socket;
  // an address of 0 matches any source address, as in Watch). Without it every
  // datagram the run sends wakes the watch, as often as the sending thread
  // itself wakes. Empty on success, else what failed (Watch then still
  // tells them apart, at that cost).
  std::string PassOnlyOthers(std::uint16_t pid, const sockaddr_in& own);
  // Waits until a datagram comes or `wakeFd` is readable (left as it is)
  // and reads what came. Returns the source of one that carries `pid` and
  // was not sent from `own` (an address of 0 matches any source address).
  std::optional<sockaddr_in> Watch(std::uint16_t pid, const sockaddr_in& own, int wakeFd);

 private:
  files::UniqueFd fd_;
};

// "192.0.2.7:40000"
std::string FormatEndpoint(const sockaddr_in& endpoint);

}  // namespace plakor
