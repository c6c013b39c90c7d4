#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tools/stb-monitor/stbmon/ChannelTable.h"
#include "tools/stb-monitor/stbmon/FaultLog.h"

namespace stbmon {

// Follows the channel table (table_id 0x40). Each section is rebuilt by the
// sender before every send (it carries the current time), so a repeat with
// different bytes is normal here; a new version or a new section count
// starts the table afresh.
class ChannelTableDecoder {
 public:
  explicit ChannelTableDecoder(std::uint16_t pid) : pid_(pid) {}

  void Add(std::span<const std::uint8_t> section, const PacketLocation& start, FaultLog& log);

  const std::optional<ChannelTable>& Table() const { return table_; }

 private:
  std::uint16_t pid_;
  std::optional<ChannelTable> table_;
};

}  // namespace stbmon
