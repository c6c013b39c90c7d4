#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plakor/engine/AdStream.h"
#include "common/files/AtomicFileSave.h"
#include "common/files/SentRecord.h"

namespace plakor {

// The hidden file beside the folder lock that remembers what went out last.
constexpr std::string_view kSentRecordName = ".plakor.sent";
constexpr files::SentRecordFormat kSentRecordFormat{kSentRecordName, "ad_version"};

// What a run put on the air: its ad_version and a fingerprint of its ads.
using SentContent = files::SentContent;
using files::ChangedUnderSameVersion;

// A fingerprint of what a pass carries under `version`: which ads, how many
// sections, and each section's length and CRC under that version (which
// covers every byte of it). Records written before keep their meaning: it
// is the print of the bytes a pass under `version` sends. The sections are
// not read (AdSections::CrcUnder), so a store built beside the one on the
// air is printed while the sending thread stamps the sections both share.
std::uint64_t ContentPrint(const AdStream& stream, std::uint8_t version);
// The print under the store's own version.
std::uint64_t ContentPrint(const AdStream& stream);

// The record in `folder`, or why there is none (absent, or there but unreadable).
files::SentRecord::Loaded LoadSentContent(const std::string& folder);
// Replaces the record in `folder` as one step.
files::SaveOutcome WriteSentContent(const std::string& folder, const SentContent& content);

}  // namespace plakor
