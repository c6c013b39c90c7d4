#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tidewell/ChannelEntry.h"
#include "tidewell/ChannelList.h"

namespace tidewell {

// A line of the file that the reader could not take as a channel.
struct BadLine {
  std::size_t line = 0;  // from 1 for the header
  std::string text;      // the line as it is in the file, without its line end
  std::string reason;    // the reader's message, without the place
};

// What one read of the channel list file yields: the entries of the good
// lines, the settings whose lines were seen (a missing setting keeps its
// previous value), and what kept the read from being whole.
struct ChannelListRead {
  std::vector<ChannelEntry> entries;
  std::optional<std::uint32_t> sendPeriodMs;
  std::optional<std::uint8_t> version;
  std::optional<bool> orderByNumber;

  std::vector<BadLine> badLines;  // lines refused and skipped
  bool endSeen = false;           // the "@end" line was reached

  // Some records of the file are not in `entries`: a line was refused, or
  // the file stops before its "@end#" (cut short, or still being written).
  // Such a read never replaces the table on the air by itself.
  bool Partial() const { return !badLines.empty() || !endSeen; }

  // Replaces the entries of `list` and the settings that were read.
  void ApplyTo(ChannelList& list) const;
};

}  // namespace tidewell
