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

// Which record of the file a line the reader could not use came after, so
// a save writes it back in the same place.
struct LineAnchor {
  enum class After { kHeader, kFreq, kVersion, kIndex, kEntry, kEnd };
  After after = After::kHeader;
  std::optional<ChannelEntry> entry;  // for kEntry: the channel above it

  friend bool operator==(const LineAnchor&, const LineAnchor&) = default;
};

// A line the reader did not take (a refused record, an unknown one, text,
// anything after "@end#", a blank line), as it is in the file without its
// line end: a save writes it back byte for byte.
struct KeptLine {
  std::size_t line = 0;
  std::string bytes;
  LineAnchor anchor;

  friend bool operator==(const KeptLine&, const KeptLine&) = default;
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
  std::vector<KeptLine> keptLines;  // every line not taken, bad or blank
  bool endSeen = false;           // the "@end" line was reached

  // Some records of the file are not in `entries`: a line was refused or
  // not understood, or the file stops before its "@end#" (cut short, or
  // still being written), or holds lines after it.
  // Such a read never replaces the table on the air by itself.
  bool Partial() const { return !badLines.empty() || !endSeen; }

  // Replaces the entries of `list` and the settings that were read.
  void ApplyTo(ChannelList& list) const;
};

}  // namespace tidewell
