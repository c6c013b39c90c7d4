/*
 * Thin wrappers that tie config file access to the shared bounded reader, capped at
 * files::kMaxDataFileBytes, and to the shared atomic saver, so every config reader and writer uses
 * one size limit and one save rule.
 */
#include "plakor/config/FileBytes.h"

#include "common/files/AtomicFileSave.h"
#include "common/files/BoundedFileReader.h"

#include <cerrno>

namespace plakor {

files::ReadOutcome ReadDataFile(const std::string& path, std::string& out) {
  return files::ReadWholeFile(path, files::kMaxDataFileBytes, out);
}

bool OnlyMissing(const files::ReadOutcome& read) {
  // Any other open error, such as a permission refusal, or any fault past opening, counts as a
  // real failure.
  return read.fault == files::ReadFault::kOpenFailed && read.error == ENOENT;
}

files::SaveOutcome SaveDataFile(const std::string& path, std::string_view bytes) {
  return files::SaveFileAtomically(path, bytes);
}

bool ReadFileBytes(const std::string& path, std::string& out) {
  return files::ReadWholeFile(path, files::kMaxDataFileBytes, out).Ok();
}

}  // namespace plakor
