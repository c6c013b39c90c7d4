#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/stb-monitor/stbmon/ChannelSection.h"

namespace stbmon {

// Every change of the ad stream's version and of the channel table's
// version, with when it was seen and what it changed, and the contents each
// version number was seen with, so one version carrying two contents is caught.
class VersionHistory {
 public:
  static constexpr std::size_t kMaxChanges = 1000;  // kept in full; later ones are counted

  enum class Stream { kAds, kChannels };

  // Per table_id (ads) or per program number (channels): a content fingerprint.
  using Contents = std::map<int, std::vector<std::uint32_t>>;

  struct Change {
    Stream stream = Stream::kAds;
    std::int64_t tick = 0;  // on the monitor's timing clock
    int from = -1;
    int to = 0;
    Contents before;        // of the version replaced, as received
    Contents after;         // of the new version, as received so far
    std::vector<ChannelEntry> channelsBefore;
    std::vector<ChannelEntry> channelsAfter;
  };

  // A second content under one version number: what to report.
  struct Conflict {
    std::string message;
  };

  // An ad section with a good CRC: `crc` stands for its content.
  std::optional<Conflict> AdSection(std::uint8_t version, int tableId, std::uint8_t sectionNumber,
                                    std::uint8_t lastSectionNumber, std::uint32_t crc, std::int64_t tick);
  // A channel table section with a good CRC: its records stand for its
  // content (the clock in it changes with every send).
  std::optional<Conflict> ChannelSection(std::uint8_t version, std::uint8_t sectionNumber,
                                         const std::vector<ChannelEntry>& channels, std::int64_t tick);

  const std::vector<Change>& Changes() const { return changes_; }
  std::uint64_t ChangeCount() const { return changeCount_; }
  std::optional<int> AdVersion() const { return ads_.current; }
  std::optional<int> ChannelVersion() const { return channels_.current; }

  struct Diff {
    std::vector<int> added;
    std::vector<int> removed;
    std::vector<int> changed;
  };
  // What a change did: table_ids for ads (ad numbers are table_id + 1),
  // program numbers for channels.
  static Diff DiffOf(const Change& change);

 private:
  struct Track {
    std::optional<int> current;
    std::map<int, Contents> byVersion;  // what each version number carried
    std::map<int, std::vector<ChannelEntry>> channelsByVersion;  // channel table only
    std::optional<std::size_t> lastChange;  // index into changes_
  };
  std::optional<Conflict> Note(Track& track, Stream stream, std::uint8_t version, int key,
                               std::size_t slot, std::size_t slots, std::uint32_t fingerprint,
                               std::int64_t tick, const char* what);

  Track ads_;
  Track channels_;
  // version -> section_number -> its channels
  std::map<int, std::map<int, std::vector<ChannelEntry>>> channelSections_;
  std::vector<Change> changes_;
  std::uint64_t changeCount_ = 0;
};

}  // namespace stbmon
