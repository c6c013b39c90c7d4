#pragma once

#include <optional>
#include <string>

#include "tools/stb-monitor/stbmon/ReportWriter.h"

namespace stbmon {

// One self-contained HTML page of what the boxes see: every ad as a box
// would place it, its attributes, the channel table, the timing figures,
// the received rate over time and the faults. Pictures are inline; the page
// needs no network.
class HtmlReport {
 public:
  // `configuredKiloBytes`: the sender's configured rate, drawn against the
  // received one when given.
  static std::string Render(const StreamMonitor& monitor, TextDecoder& decoder, const ReportSource& source,
                            std::optional<double> configuredKiloBytes);
  static std::string Escape(std::string_view text);
  static std::string Base64(std::span<const std::uint8_t> bytes);
};

}  // namespace stbmon
