/*
 * Checks addresses against this machine: one binds a throwaway UDP socket to learn whether a
 * sender could, the other walks the interface list for an IPv4 entry with the address.
 */
#include "common/sink/LocalAddress.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "common/files/UniqueFd.h"

namespace sink {

int CheckLocalAddress(std::uint32_t address) {
  const files::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return errno;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = address;
  // Port 0 lets the system pick any port, so the bind tests only the address.
  local.sin_port = 0;
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return errno;
  return 0;
}

std::optional<std::string> InterfaceWithAddress(std::uint32_t address) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> name;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (in->sin_addr.s_addr != address) continue;
    // The first matching entry wins; its name is copied before freeifaddrs releases the list.
    name = entry->ifa_name;
    break;
  }
  ::freeifaddrs(list);
  return name;
}

}  // namespace sink
