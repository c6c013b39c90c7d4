/*
 * Records each version change of the ad stream and of the channel table. Per version number it
 * keeps a fingerprint for each section, so a section arriving with new content under a version
 * already seen is reported as a conflict. AdSection and ChannelSection reduce a section to a
 * fingerprint and pass it to Note. Note detects version changes, snapshots the replaced version
 * into a Change, and keeps that Change's after-contents current while the new version fills in.
 * DiffOf compares the before and after snapshots of one Change.
 */
#include "tools/stb-monitor/stbmon/VersionHistory.h"

#include <algorithm>

#include "tools/stb-monitor/stbmon/Printf.h"
#include "common/ts/Crc32Mpeg2.h"

namespace stbmon {
namespace {

constexpr std::uint32_t kMissing = 0;  // a slot not received yet

// Serialises a record's fields (16-bit values big-endian) and its name, then takes their
// CRC-32/MPEG-2. The program number is left out: ChannelSection adds it, and DiffOf keys by it.
std::uint32_t Fingerprint(const ChannelEntry& e) {
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(e.group >> 8), static_cast<std::uint8_t>(e.group),
                                     e.address[0], e.address[1], e.address[2], e.address[3],
                                     static_cast<std::uint8_t>(e.port >> 8), static_cast<std::uint8_t>(e.port),
                                     e.hd};
  bytes.insert(bytes.end(), e.name.begin(), e.name.end());
  return ts::ComputeCrc32Mpeg2(bytes) | 1u;  // never kMissing
}

}  // namespace

std::optional<VersionHistory::Conflict> VersionHistory::Note(Track& track, Stream stream,
                                                             std::uint8_t version, int key,
                                                             std::size_t slot, std::size_t slots,
                                                             std::uint32_t fingerprint,
                                                             std::int64_t tick, const char* what) {
  // The first version seen sets current without recording a change. After that, each new number
  // counts as a change, but it is kept in full only while fewer than kMaxChanges are stored.
  if (track.current != version) {
    if (track.current) {
      ++changeCount_;
      if (changes_.size() < kMaxChanges) {
        Change change;
        change.stream = stream;
        change.tick = tick;
        change.from = *track.current;
        change.to = version;
        // The replaced version is copied now, because its entries in byVersion can still be
        // overwritten if that number comes back.
        change.before = track.byVersion[*track.current];
        change.channelsBefore = track.channelsByVersion[*track.current];
        changes_.push_back(std::move(change));
        track.lastChange = changes_.size() - 1;
      } else {
        // Past the cap no Change is kept, so later sections must not update an older one.
        track.lastChange.reset();
      }
    }
    // Going back to an earlier number reuses what that number carried before. Example: with
    // versions 3, 4, 3, the second 3's sections are compared with the first 3's, which catches a
    // reused number with new content.
    track.current = version;
  }
  auto& content = track.byVersion[version][key];
  std::optional<Conflict> conflict;
  if (content.size() != slots) {
    // For ads a new section count under one version is the decoder's
    // last_section_number fault; the content is followed afresh.
    if (!content.empty() && stream == Stream::kChannels) {
      conflict = Conflict{Printf("version %u carries two contents: %s has %zu section(s) now, %zu before",
                                 version, what, slots, content.size())};
    }
    // A new or resized table starts with every slot missing, so earlier fingerprints stop
    // counting.
    content.assign(slots, kMissing);
  }
  // A section_number at or beyond the slot count is not recorded.
  if (slot < content.size()) {
    // Only the first conflict of a call is reported. The slot then takes the new fingerprint
    // either way.
    if (content[slot] != kMissing && content[slot] != fingerprint && !conflict) {
      conflict = Conflict{Printf("version %u carries two contents: %s differs from what came before "
                                 "under the same version", version, what)};
    }
    content[slot] = fingerprint;
  }
  // The open Change's after-contents become a full copy of everything received under the new
  // version so far.
  if (track.lastChange && changes_[*track.lastChange].to == version) {
    changes_[*track.lastChange].after = track.byVersion[version];
  }
  return conflict;
}

std::optional<VersionHistory::Conflict> VersionHistory::AdSection(std::uint8_t version, int tableId,
                                                                  std::uint8_t sectionNumber,
                                                                  std::uint8_t lastSectionNumber,
                                                                  std::uint32_t crc, std::int64_t tick) {
  const std::string what = Printf("ad %d (table_id 0x%02X) section %u", tableId + 1,
                                  static_cast<unsigned>(tableId), sectionNumber);
  // lastSectionNumber + 1 is computed in size_t, so 255 gives 256 slots. OR-ing in 1 keeps the CRC
  // distinct from kMissing.
  return Note(ads_, Stream::kAds, version, tableId, sectionNumber,
              static_cast<std::size_t>(lastSectionNumber) + 1, crc | 1u, tick, what.c_str());
}

std::optional<VersionHistory::Conflict> VersionHistory::ChannelSection(
    std::uint8_t version, std::uint8_t sectionNumber, const std::vector<ChannelEntry>& channels,
    std::int64_t tick) {
  // The section's records as one fingerprint, keyed by section; the
  // channels themselves are kept per version for the diff.
  std::vector<std::uint8_t> all;
  // Each record adds its program number (2 bytes) and its field fingerprint (4 bytes), both
  // big-endian. Record order and program numbers therefore both affect the section fingerprint.
  for (const ChannelEntry& e : channels) {
    const std::uint32_t f = Fingerprint(e);
    all.push_back(static_cast<std::uint8_t>(e.programNumber >> 8));
    all.push_back(static_cast<std::uint8_t>(e.programNumber));
    for (int b = 3; b >= 0; --b) all.push_back(static_cast<std::uint8_t>(f >> (8 * b)));
  }
  const std::uint32_t fingerprint = ts::ComputeCrc32Mpeg2(all) | 1u;
  const std::string what = Printf("channel table section %u", sectionNumber);
  // A channel section is one slot keyed by its section number, so its fingerprint alone decides a
  // conflict. Note runs first, so any Change this section creates exists before its channelsAfter
  // is set below.
  auto conflict = Note(channels_, Stream::kChannels, version, sectionNumber, 0, 1, fingerprint, tick,
                       what.c_str());
  // Channels of this version by section, rebuilt in section order.
  auto& bySection = channelSections_[version];
  // A repeated section replaces its earlier records. std::map iteration keeps the flat list in
  // section-number order.
  bySection[sectionNumber] = channels;
  auto& flat = channels_.channelsByVersion[version];
  flat.clear();
  for (const auto& [s, list] : bySection) flat.insert(flat.end(), list.begin(), list.end());
  if (channels_.lastChange && changes_[*channels_.lastChange].to == version) {
    changes_[*channels_.lastChange].channelsAfter = flat;
  }
  return conflict;
}

VersionHistory::Diff VersionHistory::DiffOf(const Change& change) {
  Diff diff;
  if (change.stream == Stream::kAds) {
    // after holds only the tables received under the new version so far. A table not yet seen
    // again is therefore listed as removed, and one with missing slots can be listed as changed.
    for (const auto& [id, sections] : change.after) {
      const auto old = change.before.find(id);
      if (old == change.before.end()) {
        diff.added.push_back(id);
      } else if (old->second != sections) {
        diff.changed.push_back(id);
      }
    }
    for (const auto& [id, sections] : change.before) {
      if (!change.after.count(id)) diff.removed.push_back(id);
    }
    return diff;
  }
  // Channels are matched by program number, and a duplicate program number keeps its last record.
  // Results come out in ascending key order.
  std::map<int, std::uint32_t> before;
  std::map<int, std::uint32_t> after;
  for (const ChannelEntry& e : change.channelsBefore) before[e.programNumber] = Fingerprint(e);
  for (const ChannelEntry& e : change.channelsAfter) after[e.programNumber] = Fingerprint(e);
  for (const auto& [program, f] : after) {
    const auto old = before.find(program);
    if (old == before.end()) {
      diff.added.push_back(program);
    } else if (old->second != f) {
      diff.changed.push_back(program);
    }
  }
  for (const auto& [program, f] : before) {
    if (!after.count(program)) diff.removed.push_back(program);
  }
  return diff;
}

}  // namespace stbmon
