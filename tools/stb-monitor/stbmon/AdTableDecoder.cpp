/*
 * Sorts checked ad sections into one AdTable per table_id. Add parses a section, logs its problems
 * and drops sections it cannot place. It restarts a table through Reset when the table is new,
 * when the version changes or when last_section_number changes. A repeat with an unchanged CRC
 * stops there; new content is stored and its chunk copied by Keep. keptBytes_ is the running chunk
 * total over all tables, and Reset and Keep each subtract what they discard before adding
 * anything.
 */
#include "tools/stb-monitor/stbmon/AdTableDecoder.h"

#include <utility>

#include "tools/stb-monitor/stbmon/AdSection.h"
#include "tools/stb-monitor/stbmon/Printf.h"
#include "common/ts/Section.h"

namespace stbmon {

void AdTableDecoder::Reset(AdTable& table, std::uint8_t version, std::uint8_t lastSectionNumber) {
  // This must run before the chunks are cleared, or their bytes would stay counted in keptBytes_;
  // sectionsReceived, repeats and versionChanges are left untouched.
  keptBytes_ -= table.KeptBytes();
  // There is one slot per section: last_section_number 4 gives 5 slots, so any section number up
  // to it indexes safely.
  const auto count = static_cast<std::size_t>(lastSectionNumber) + 1;
  table.version = version;
  table.lastSectionNumber = lastSectionNumber;
  table.seen.reset();
  table.chunkKept.reset();
  table.sectionCrc.assign(count, 0);
  table.chunks.assign(count, {});
  table.attributes.reset();
}

void AdTableDecoder::Keep(AdTable& table, std::uint8_t sectionNumber,
                          std::span<const std::uint8_t> chunk, const PacketLocation& start,
                          FaultLog& log) {
  auto& slot = table.chunks[sectionNumber];
  // The old chunk leaves the total first, so a replaced section is not counted twice.
  keptBytes_ -= slot.size();
  slot.clear();
  table.chunkKept[sectionNumber] = false;
  // Over the limit, the slot stays empty and unkept, so Complete() stays false for that table; the
  // warning is logged only once per decoder.
  if (keptBytes_ + chunk.size() > kMaxKeptPictureBytes) {
    if (!storageLimitReported_) {
      Fault fault{FaultKind::kStorageLimit, Severity::kWarning, pid_, table.tableId, sectionNumber,
                  start, Printf("picture bytes beyond %zu MiB are not kept; later pictures stay "
                                "incomplete", kMaxKeptPictureBytes >> 20)};
      log.Add(std::move(fault));
      storageLimitReported_ = true;
    }
    return;
  }
  slot.assign(chunk.begin(), chunk.end());
  keptBytes_ += slot.size();
  table.chunkKept[sectionNumber] = true;
}

void AdTableDecoder::Add(std::span<const std::uint8_t> section, const PacketLocation& start,
                         FaultLog& log) {
  AdSection parsed = ParseAdSection(section);
  auto report = [&](FaultKind kind, Severity severity, std::string message) {
    log.Add(Fault{kind, severity, pid_, parsed.tableId, parsed.sectionNumber, start,
                  std::move(message)});
  };
  for (SectionProblem& problem : parsed.problems) {
    report(problem.kind, Severity::kFault, std::move(problem.message));
  }
  // A section number beyond last_section_number would index past the vectors that Reset sized.
  if (parsed.tableId > kMaxTableId || !parsed.chunk || parsed.sectionNumber > parsed.lastSectionNumber) {
    return;  // reported above or by the caller; nothing usable to keep
  }

  auto [it, inserted] = tables_.try_emplace(parsed.tableId);
  AdTable& table = it->second;
  if (inserted) {
    table.tableId = parsed.tableId;
    Reset(table, parsed.version, parsed.lastSectionNumber);
  } else if (table.version != parsed.version) {
    table.previousVersion = table.version;
    ++table.versionChanges;
    Reset(table, parsed.version, parsed.lastSectionNumber);
  } else if (table.lastSectionNumber != parsed.lastSectionNumber) {
    report(FaultKind::kLastSectionMismatch, Severity::kFault,
           Printf("last_section_number %u, earlier sections of version %u said %u; the table "
                  "is started afresh", parsed.lastSectionNumber, table.version,
                  table.lastSectionNumber));
    Reset(table, parsed.version, parsed.lastSectionNumber);
  }
  table.lastAdIndex = parsed.lastAdIndex;
  ++table.sectionsReceived;

  const std::uint8_t number = parsed.sectionNumber;
  // The section's last four bytes are its CRC, used here only to tell an identical repeat from new
  // content.
  const std::uint32_t crc = ts::ReadBigEndian32(&section[section.size() - 4]);
  if (table.seen[number]) {
    ++table.repeats;
    // The usual repetition; another content under the same version is
    // reported by the version history. The newer one is kept.
    if (table.sectionCrc[number] == crc) return;
  }
  table.seen[number] = true;
  table.sectionCrc[number] = crc;
  // Only section 0 carries attributes, so they are replaced only when section 0 arrives with new
  // content.
  if (parsed.attributes) table.attributes = std::move(parsed.attributes);

  const bool isLast = number == table.lastSectionNumber;
  const std::size_t chunkBytes = parsed.chunk->size();
  // Sections before the last must hold exactly 3072 bytes and the last one 1 to 3072: a 1000-byte
  // last chunk passes, while a 1000-byte chunk in section 2 of 5 is warned about; the chunk is
  // kept either way.
  if ((!isLast && chunkBytes != AdSection::kChunkBytes) || (isLast && chunkBytes == 0) ||
      chunkBytes > AdSection::kChunkBytes) {
    // Boxes concatenate whatever arrives, so an odd chunk size only hints at a sender fault.
    report(FaultKind::kChunkSize, Severity::kWarning,
           Printf("picture chunk of %zu bytes, expected %s", chunkBytes,
                  isLast ? "1 to 3072 in the last section" : "3072 before the last section"));
  }
  Keep(table, number, *parsed.chunk, start, log);
}

}  // namespace stbmon
