#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>

namespace stbmon {

// What a box waits for: per table, how often each section comes around, and
// how long after joining every section has been received once with a good
// CRC. Times are ticks of one clock, only differences used: nanoseconds of
// receive time on the network, the place in the stream for a file.
class SectionTiming {
 public:
  static constexpr int kChannelTableKey = 256;  // ad tables are keyed by table_id 0-254

  struct Interval {
    std::uint64_t count = 0;
    std::int64_t min = -1;
    std::int64_t max = -1;
    std::int64_t total = 0;
    double Mean() const { return count ? static_cast<double>(total) / static_cast<double>(count) : -1.0; }
    void Add(std::int64_t t);
    void Merge(const Interval& other);
  };

  // The moment the receiver joined; acquisition counts from here. Without
  // it, from the first section.
  void Join(std::int64_t t);
  // A section with a good CRC. `backToBackCopies`: the sender repeats each
  // section in a row, so a copy right after itself is not a repetition.
  void Arrive(int tableKey, std::uint8_t version, std::uint8_t sectionNumber,
              std::uint8_t lastSectionNumber, std::int64_t t, bool backToBackCopies);

  struct Table {
    std::uint8_t version = 0;
    std::uint8_t lastSectionNumber = 0;
    std::bitset<256> seen;            // since joining, in this version
    std::int64_t acquired = -1;     // when the last missing section came, from joining
    Interval repetition;              // over all its sections
  };
  const std::map<int, Table>& Tables() const { return tables_; }
  std::optional<std::int64_t> JoinTime() const { return join_; }

  // Repetition intervals over the ad tables.
  Interval AdRepetition() const;
  // From joining until every section of every table seen so far was in;
  // empty while one is missing. Over the ad tables only, and over all.
  std::optional<std::int64_t> AdAcquisition() const;
  std::optional<std::int64_t> AllAcquisition() const;
  std::optional<std::int64_t> ChannelAcquisition() const;
  // Sections of the tables seen so far that have not come in since joining.
  std::uint64_t MissingSections() const;

  // Starts the acquisition afresh at `t`, as for a box switched on then;
  // what is known of the tables (versions, section counts) is kept.
  void Rejoin(std::int64_t t);

 private:
  struct SectionState {
    std::int64_t lastRun = -1;
  };
  std::optional<std::int64_t> AcquisitionOf(bool ads, bool channels) const;

  std::optional<std::int64_t> join_;
  std::map<int, Table> tables_;
  std::map<int, SectionState> sections_;  // key: table << 8 | section
  std::map<int, int> lastKeyOfKind_;      // 0 ads, 1 channels: the previous arrival, to skip copies
};

}  // namespace stbmon
