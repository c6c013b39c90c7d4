#pragma once

#include <cstdint>

namespace sink {

// Whether a socket can be bound to `address` (network order) on this
// machine, as a sender binds its socket: 0 when it can, else the errno of
// the bind (EADDRNOTAVAIL when no interface has the address).
int CheckLocalAddress(std::uint32_t address);

}  // namespace sink
