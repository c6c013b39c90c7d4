#pragma once

// SentContentRecord: the record in the data folder of what went out last.

#include <string>
#include <string_view>

#include "common/files/AtomicFileSave.h"
#include "common/files/SentRecord.h"

namespace plakor {

// The hidden file beside the folder lock that remembers what went out last.
constexpr std::string_view kSentRecordName = ".plakor.sent";
constexpr files::SentRecordFormat kSentRecordFormat{kSentRecordName, "ad_version"};

// What a run put on the air: its ad_version and a fingerprint of its ads.
using SentContent = files::SentContent;
using files::ChangedUnderSameVersion;

// The record in `folder`, or why there is none (absent, or there but unreadable).
files::SentRecord::Loaded LoadSentContent(const std::string& folder);
// Replaces the record in `folder` as one step.
files::SaveOutcome WriteSentContent(const std::string& folder, const SentContent& content);

}  // namespace plakor
