/*
 * A path that is absolute or empty is returned unchanged. Any other path is joined onto the data
 * folder.
 */
#include "plakor/config/PicturePath.h"

#include "common/platform/ExecutableDirectory.h"

namespace plakor {

std::string ResolvePicturePath(const std::string& dataFolder, const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  return platform::JoinPath(dataFolder, path);
}

}  // namespace plakor
