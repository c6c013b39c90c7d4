#pragma once

// StatusFile: a running program's status, published in a file of its own in
// its data folder so that a window beside it (another process) can show what
// it does. Plain key=value lines, replaced as one step; no program's keys
// are built in.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files/AtomicFileSave.h"

namespace files {

inline constexpr std::size_t kMaxStatusBytes = 4096;  // a few short lines

using StatusFields = std::vector<std::pair<std::string, std::string>>;

// One "key=value" line a field; a line break inside a value becomes a blank,
// so a value never makes a line of its own.
std::string FormatStatus(const StatusFields& fields);
// The fields of `text`, in order; lines without '=' are left out.
StatusFields ParseStatus(std::string_view text);
// The value of `key`; empty when there is none.
std::string StatusValue(const StatusFields& fields, std::string_view key);

// Written and read as a program's own file: never through a link (OwnFolder).
SaveOutcome WriteStatusFile(const std::string& path, const StatusFields& fields);
// None when there is no such file or it cannot be read.
std::optional<StatusFields> ReadStatusFile(const std::string& path);

// What a window beside the sending process says of it, from its status file
// (none: not there yet): "Sent by process 812: on air: ...", or that the
// process stopped, or has not said anything yet.
std::string DescribePublishedStatus(const std::optional<StatusFields>& fields);

}  // namespace files
