/*
 * Tracks, for each table, when its sections arrive relative to the moment of joining the stream.
 * Arrive is the only method that records data. It updates each section's repetition interval and
 * marks a table acquired once every section of its current version has been seen. Join sets the
 * reference time once, and Rejoin moves it and restarts acquisition for every table. The accessors
 * combine tables: acquisition takes the slowest selected table and is unknown while any of them is
 * still incomplete.
 */
#include "tools/stb-monitor/stbmon/SectionTiming.h"

#include <algorithm>

namespace stbmon {

void SectionTiming::Interval::Add(std::int64_t t) {
  ++count;
  total += t;
  // A negative min marks an interval with no samples yet.
  min = min < 0 ? t : std::min(min, t);
  max = std::max(max, t);
}

void SectionTiming::Interval::Merge(const Interval& other) {
  if (other.count == 0) return;
  count += other.count;
  total += other.total;
  min = min < 0 ? other.min : std::min(min, other.min);
  max = std::max(max, other.max);
}

void SectionTiming::Join(std::int64_t t) {
  // Only the first call counts; a later start point needs Rejoin.
  if (!join_) join_ = t;
}

void SectionTiming::Rejoin(std::int64_t t) {
  join_ = t;
  for (auto& [key, table] : tables_) {
    // Repetition statistics and each section's last arrival are kept; only acquisition starts
    // over.
    table.seen.reset();
    table.acquired = -1;
  }
}

void SectionTiming::Arrive(int tableKey, std::uint8_t version, std::uint8_t sectionNumber,
                           std::uint8_t lastSectionNumber, std::int64_t t, bool backToBackCopies) {
  if (!join_) join_ = t;
  // Packs the table key and the section number into one key; e.g. table 3 with section 5 gives
  // 0x305.
  const int key = tableKey << 8 | sectionNumber;
  const int kind = tableKey == kChannelTableKey ? 1 : 0;
  const auto previous = lastKeyOfKind_.find(kind);
  // The same section arriving again right after itself, within the same kind, is treated as a copy
  // and adds no repetition sample.
  const bool copy = backToBackCopies && previous != lastKeyOfKind_.end() && previous->second == key;
  lastKeyOfKind_[kind] = key;

  Table& table = tables_[tableKey];
  // This covers a table's first sighting or the first section after Rejoin, so the version is
  // adopted without a reset.
  if (table.seen.none() && table.acquired < 0) {
    table.version = version;
    table.lastSectionNumber = lastSectionNumber;
  } else if (table.version != version || table.lastSectionNumber != lastSectionNumber) {
    // A new version: a box needs all of it; it counts from joining as before.
    table.version = version;
    table.lastSectionNumber = lastSectionNumber;
    table.seen.reset();
    table.acquired = -1;
  }
  if (!copy) {
    SectionState& state = sections_[key];
    // A time earlier than the last run is not counted as an interval.
    if (state.lastRun >= 0 && t >= state.lastRun) table.repetition.Add(t - state.lastRun);
    state.lastRun = t;
  }
  if (!table.seen[sectionNumber]) {
    table.seen[sectionNumber] = true;
    bool all = true;
    for (int s = 0; s <= table.lastSectionNumber; ++s) all = all && table.seen[static_cast<std::size_t>(s)];
    // Clamped at zero; e.g. joined at 1000 with the last section arriving at 3500 gives 2500.
    if (all) table.acquired = std::max<std::int64_t>(t - *join_, 0);
  }
}

SectionTiming::Interval SectionTiming::AdRepetition() const {
  Interval ads;
  for (const auto& [key, table] : tables_) {
    if (key != kChannelTableKey) ads.Merge(table.repetition);
  }
  return ads;
}

std::optional<std::int64_t> SectionTiming::AcquisitionOf(bool ads, bool channels) const {
  std::optional<std::int64_t> worst;
  for (const auto& [key, table] : tables_) {
    const bool isChannel = key == kChannelTableKey;
    if ((isChannel && !channels) || (!isChannel && !ads)) continue;
    // Any selected table that is not yet acquired makes the whole answer unknown; with no table
    // selected, worst also stays empty.
    if (table.acquired < 0) return std::nullopt;
    worst = std::max(worst.value_or(0), table.acquired);
  }
  return worst;
}

std::optional<std::int64_t> SectionTiming::AdAcquisition() const { return AcquisitionOf(true, false); }
std::optional<std::int64_t> SectionTiming::AllAcquisition() const { return AcquisitionOf(true, true); }
std::optional<std::int64_t> SectionTiming::ChannelAcquisition() const { return AcquisitionOf(false, true); }

std::uint64_t SectionTiming::MissingSections() const {
  std::uint64_t missing = 0;
  for (const auto& [key, table] : tables_) {
    // Counts the sections of each table's current version not yet seen since its last reset.
    missing += static_cast<std::uint64_t>(table.lastSectionNumber + 1) - table.seen.count();
  }
  return missing;
}

}  // namespace stbmon
