#include "config/FileBytes.h"

#include "files/AtomicFileSave.h"
#include "files/BoundedFileReader.h"

namespace plakor {

bool ReadFileBytes(const std::string& path, std::string& out) {
  return files::ReadWholeFile(path, files::kMaxDataFileBytes, out).Ok();
}

bool ReplaceFileBytes(const std::string& path, std::string_view bytes) {
  return files::SaveFileAtomically(path, bytes).Ok();
}

}  // namespace plakor
