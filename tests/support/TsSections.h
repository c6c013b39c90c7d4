#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace testsupport {

// A section as a receiver puts it together, and where its packets were.
struct SplitSection {
  std::uint16_t pid = 0;
  std::vector<std::uint8_t> bytes;
  std::size_t firstPacket = 0;  // index of its first packet in the stream
  std::size_t packetCount = 0;
};

// The whole sections of a raw stream of 188-byte packets, in the order they
// end, put together by the monitor's reassembler (one per PID): the tests
// read what the senders wrote the way a box would.
std::vector<SplitSection> SectionsOf(std::span<const std::uint8_t> stream);

// The version_number of the first long section that starts in these
// packets (one datagram, say); none when none starts there.
std::optional<int> VersionOfSectionStartingIn(std::span<const std::uint8_t> packets);

}  // namespace testsupport
