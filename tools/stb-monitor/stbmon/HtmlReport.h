#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/stb-monitor/stbmon/ReportWriter.h"

namespace stbmon {

// One self-contained HTML page of what the boxes see: every ad as a box
// would place it, its attributes, the channel table, the timing figures,
// the received rate over time and the faults. Pictures are inline; the page
// needs no network.
// What the page says of the capture beyond the stream itself.
struct CaptureFacts {
  std::optional<std::int64_t> startUnix;  // network input: when receiving began and ended
  std::optional<std::int64_t> endUnix;
  std::string host;                       // the machine the probe ran on
  std::string faultsFile;                 // the JSON file with every fault kept, when written
};

class HtmlReport {
 public:
  // `configuredKiloBytes`: the sender's configured rate, drawn against the
  // received one when given.
  static std::string Render(const StreamMonitor& monitor, TextDecoder& decoder, const ReportSource& source,
                            std::optional<double> configuredKiloBytes, const CaptureFacts& facts = {});
  // The banner's one line: "Clean", or "3,482 faults: 2 senders on PID
  // 0x0003, continuity 3,000, crc 482".
  static std::string Verdict(const StreamMonitor& monitor);
  static std::string Escape(std::string_view text);
  static std::string Base64(std::span<const std::uint8_t> bytes);
};

}  // namespace stbmon
