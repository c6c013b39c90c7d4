#pragma once

#include <string>
#include <string_view>

namespace plakor {

// Reads the whole file, opened read-only. False (and `out` untouched) when
// it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& out);

// Replaces the file's contents as one step: writes a temporary file in the
// same folder, syncs it, keeps the old file's permission bits and renames it
// over the old file. On any failure the temporary file is removed, the old
// file is left as it was, and the result is false.
bool ReplaceFileBytes(const std::string& path, std::string_view bytes);

}  // namespace plakor
