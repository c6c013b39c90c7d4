#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sink {

// Whether a socket can be bound to `address` (network order) on this
// machine, as a sender binds its socket: 0 when it can, else the errno of
// the bind (EADDRNOTAVAIL when no interface has the address).
int CheckLocalAddress(std::uint32_t address);

// The name of the interface of this machine that has `address` (network
// order), "lo" for 127.0.0.1; none when no interface has it.
std::optional<std::string> InterfaceWithAddress(std::uint32_t address);

}  // namespace sink
