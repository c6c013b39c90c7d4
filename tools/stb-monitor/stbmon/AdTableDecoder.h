#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "tools/stb-monitor/stbmon/AdTable.h"
#include "tools/stb-monitor/stbmon/Fault.h"
#include "tools/stb-monitor/stbmon/FaultLog.h"

namespace stbmon {

// Collects the sections of the ad stream (CRC already checked) into one
// AdTable per table_id. A new version of a table replaces what was kept of
// the old one. Picture bytes kept over all tables are bounded.
class AdTableDecoder {
 public:
  static constexpr std::size_t kMaxKeptPictureBytes = 128u << 20;
  static constexpr int kMaxTableId = 254;  // 0xFF is not a table_id

  explicit AdTableDecoder(std::uint16_t pid) : pid_(pid) {}

  void Add(std::span<const std::uint8_t> section, const PacketLocation& start, FaultLog& log);

  const std::map<int, AdTable>& Tables() const { return tables_; }

 private:
  void Reset(AdTable& table, std::uint8_t version, std::uint8_t lastSectionNumber);
  void Keep(AdTable& table, std::uint8_t sectionNumber, std::span<const std::uint8_t> chunk,
            const PacketLocation& start, FaultLog& log);

  std::uint16_t pid_;
  std::map<int, AdTable> tables_;
  std::size_t keptBytes_ = 0;
  bool storageLimitReported_ = false;
};

}  // namespace stbmon
