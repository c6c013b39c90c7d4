/*
 * Keeps the latest channel table: each section's problems go to the log, then its channel list
 * replaces the one stored under its section_number.
 */
#include "tools/stb-monitor/stbmon/ChannelTableDecoder.h"

#include <utility>

namespace stbmon {

void ChannelTableDecoder::Add(std::span<const std::uint8_t> section, const PacketLocation& start,
                              FaultLog& log) {
  ChannelSection parsed = ParseChannelSection(section);
  for (SectionProblem& problem : parsed.problems) {
    log.Add(Fault{problem.kind, Severity::kFault, pid_, section[0], parsed.sectionNumber, start,
                  std::move(problem.message)});
  }
  // A section number beyond last_section_number would index past sectionChannels.
  if (parsed.sectionNumber > parsed.lastSectionNumber) return;

  // A new version or section count starts a new table while the counters and version history carry
  // over; versionChanges grows only when the version itself changed.
  const bool fresh = !table_ || table_->version != parsed.version ||
                     table_->lastSectionNumber != parsed.lastSectionNumber;
  if (fresh) {
    ChannelTable next;
    if (table_) {
      next.sectionsReceived = table_->sectionsReceived;
      next.versionChanges = table_->versionChanges;
      next.previousVersion = table_->previousVersion;
      if (table_->version != parsed.version) {
        ++next.versionChanges;
        next.previousVersion = table_->version;
      }
    }
    next.version = parsed.version;
    next.lastSectionNumber = parsed.lastSectionNumber;
    next.sectionChannels.resize(static_cast<std::size_t>(parsed.lastSectionNumber) + 1);
    table_ = std::move(next);
  }
  // No CRC is compared here: every arrival overwrites its section's channels.
  ++table_->sectionsReceived;
  table_->seen[parsed.sectionNumber] = true;
  table_->sectionChannels[parsed.sectionNumber] = std::move(parsed.channels);
  // A section without a readable time keeps the last time seen.
  if (parsed.time) table_->time = parsed.time;
}

}  // namespace stbmon
