#include "plakor/engine/PictureReader.h"

#include "plakor/config/PicturePath.h"
#include "common/files/BoundedFileReader.h"

namespace plakor {
std::string FilePictureReader::Resolve(const std::string& path) const {
  return ResolvePicturePath(dataFolder_, path);
}

bool FilePictureReader::ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) {
  out.problem.clear();
  if (path.empty()) {
    out.problem = "no file named";
    return false;
  }
  // Never blocks on a FIFO, never reads a device: a regular file or nothing.
  const std::string resolved = Resolve(path);
  const files::ReadOutcome read = files::ReadFilePrefixSteady(resolved, limit, out.bytes, steady_);
  out.fileBytes = read.fileBytes;
  if (!read.Ok()) out.problem = read.Describe(resolved);
  if (read.fault == files::ReadFault::kChanging) unsteady_ = out.problem;
  return read.Ok();
}

}  // namespace plakor
