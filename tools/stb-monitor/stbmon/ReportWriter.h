#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/stb-monitor/stbmon/AdTable.h"
#include "tools/stb-monitor/stbmon/StreamMonitor.h"
#include "tools/stb-monitor/stbmon/TextDecoder.h"

namespace stbmon {

// What was monitored, for the report's head.
struct ReportSource {
  std::string kind;  // "udp" or "file"
  std::string group;      // ADDR:PORT, network input
  std::string interface;  // network input
  std::string path;       // file input
};

// Renders a StreamMonitor's findings: a JSON document, a readable summary,
// the line shown for each second while running, and the files of a saved ad.
class ReportWriter {
 public:
  using Json = nlohmann::ordered_json;
  // Faults of one kind listed in the text summary; the counts cover all.
  static constexpr std::uint64_t kTextFaultsPerKind = 5;

  static Json ToJson(const StreamMonitor& monitor, TextDecoder& decoder, const ReportSource& source);
  static std::string ToText(const StreamMonitor& monitor, TextDecoder& decoder,
                            const ReportSource& source);
  // "ad_version 3 -> 4 at 12.5 s: ads added 4; removed 3; changed 2".
  static std::string VersionChangeText(const StreamMonitor& monitor, const VersionHistory::Change& change);
  // The timing figures in words: acquisition, pass, repetition per table.
  static std::string TimingText(const StreamMonitor& monitor);
  // The line for second `index` of the rate meter (0-based).
  static std::string SecondLine(const StreamMonitor& monitor, std::size_t index);
  // The ad's attributes, as written next to a saved picture and inside ToJson.
  static Json AdAttributesJson(const AdTable& table, TextDecoder& decoder);
  // "jpg", "gif" or "bmp" by picture type code; "bin" for anything else.
  static std::string_view PictureExtension(const AdTable& table);
};

}  // namespace stbmon
