#pragma once

#include <cstdint>

#include "tidewell/BroadcastLoop.h"

namespace tidewell {

constexpr const char* kGroupAddress = "224.1.1.1";  // fixed: the boxes listen there
constexpr std::uint16_t kGroupPort = 10001;
constexpr int kMulticastTtl = 128;

// Makes, at every start of the loop, a UDP socket to the group bound to the
// sending adapter's address (network order; 0 for "Default").
BroadcastSinkFactory GroupSocketFactory(std::uint32_t adapterAddress);

}  // namespace tidewell
