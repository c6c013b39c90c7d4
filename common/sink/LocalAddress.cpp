#include "common/sink/LocalAddress.h"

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
  local.sin_port = 0;
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return errno;
  return 0;
}

}  // namespace sink
