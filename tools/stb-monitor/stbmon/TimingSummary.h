#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/stb-monitor/stbmon/StreamMonitor.h"

namespace stbmon {

// A StreamMonitor's timing figures in seconds, for every report form.
struct TimingSummary {
  struct Repetition {
    std::uint64_t count = 0;
    double min = 0;
    double mean = 0;
    double max = 0;
  };
  struct Table {
    int key = 0;                         // table_id, or SectionTiming::kChannelTableKey
    std::string name;                    // "ad 3 (table_id 0x02)", "channel table"
    std::optional<double> acquisition;   // from joining until all its sections were in
    std::optional<Repetition> repetition;
  };

  bool known = false;          // false: a file with no rate to turn places into times
  bool fromFile = false;
  std::optional<double> datagramsPerSecond;  // file: the rate the times stand on
  std::vector<Table> tables;
  std::optional<double> adAcquisition;
  std::optional<double> channelAcquisition;
  std::optional<double> allAcquisition;
  std::optional<double> lastPassAcquisition;
  std::optional<Repetition> adRepetition;
  std::optional<Repetition> channelRepetition;
  std::optional<double> passLast;
  std::optional<double> passMin;
  std::optional<double> passMax;
  std::uint64_t missingSections = 0;
  double observed = 0;  // seconds from joining to the latest time seen

  static TimingSummary Of(const StreamMonitor& monitor);
  // The figure in plain words: "a box switched on now has every ad after 41.8 s ...".
  std::string PlainWords() const;
};

}  // namespace stbmon
