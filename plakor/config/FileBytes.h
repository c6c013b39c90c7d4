#pragma once

#include <string>
#include <string_view>

#include "common/files/AtomicFileSave.h"
#include "common/files/BoundedFileReader.h"

namespace plakor {

// Reads the whole file, opened read-only and without blocking. False (and
// `out` untouched) when it cannot be opened or read, or is not a regular file
// of at most files::kMaxDataFileBytes.
bool ReadFileBytes(const std::string& path, std::string& out);
// The same, with the reason when it fails.
files::ReadOutcome ReadDataFile(const std::string& path, std::string& out);

// Whether a failed read only found no file: a file that is not there yet
// may be created, one that could not be read must not be written over.
bool OnlyMissing(const files::ReadOutcome& read);

// Replaces the file's contents as one step (files::SaveFileAtomically: a
// hidden temporary file in the same folder renamed over the old one, through
// a symlink into its target). On any failure the old file is left as it was
// and the outcome says why.
files::SaveOutcome SaveDataFile(const std::string& path, std::string_view bytes);

}  // namespace plakor
