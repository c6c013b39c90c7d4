/*
 * Builds ChannelEntry values for tests, setting number, name, address and port and leaving the
 * other fields at their defaults.
 */
#include "tests/tidewell/TestSupport.h"

namespace tidewell::test {

ChannelEntry MakeEntry(std::int32_t number, std::string name, std::string address,
                       std::int32_t port) {
  ChannelEntry entry;
  entry.number = number;
  entry.name = std::move(name);
  entry.address = std::move(address);
  entry.port = port;
  return entry;
}

}  // namespace tidewell::test
