#pragma once

#include <cstdint>

#include "common/platform/LineSink.h"
#include "common/sink/Ipv4Address.h"
#include "tidewell/BroadcastLoop.h"

namespace tidewell {

constexpr const char* kGroupAddress = sink::kBoxGroup.data();  // fixed: the boxes listen there
constexpr std::uint16_t kGroupPort = sink::kBoxPort;

// Makes, at every start of the loop, the run's socket to the group bound to
// the sending adapter's address (network order; 0 for "Default"). A socket
// that cannot be prepared and sends that fail are named in `status`, which
// outlives the factory.
BroadcastSinkFactory GroupSocketFactory(std::uint32_t adapterAddress,
                                        platform::LineSink& status = platform::NoLines());

}  // namespace tidewell
