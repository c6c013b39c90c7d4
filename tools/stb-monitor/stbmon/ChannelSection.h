#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/stb-monitor/stbmon/SectionProblem.h"

namespace stbmon {

struct ChannelEntry {
  std::uint16_t programNumber = 0;
  std::uint16_t group = 0;
  std::array<std::uint8_t, 4> address{};  // in dotted order (the wire has them reversed)
  std::uint16_t port = 0;
  std::vector<std::uint8_t> name;         // bytes as sent
  std::uint8_t hd = 0;
};

// The local time descriptor 0xBC: plain 8-bit numbers, year modulo 100.
struct LocalTime {
  std::uint8_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
};

// One channel table section taken apart (whole section, CRC checked elsewhere).
struct ChannelSection {
  static constexpr std::uint8_t kTableId = 0x40;
  static constexpr std::size_t kMaxSectionBytes = 1024;
  static constexpr int kMaxSections = 6;
  static constexpr std::size_t kRecordsOffset = 20;

  std::uint8_t version = 0;
  std::uint8_t sectionNumber = 0;
  std::uint8_t lastSectionNumber = 0;
  std::optional<LocalTime> time;
  std::vector<ChannelEntry> channels;
  std::vector<SectionProblem> problems;
};

ChannelSection ParseChannelSection(std::span<const std::uint8_t> section);

}  // namespace stbmon
