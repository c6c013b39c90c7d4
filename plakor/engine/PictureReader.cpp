#include "plakor/engine/PictureReader.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>

#include "common/files/BoundedFileReader.h"
#include "common/picture/BmpLayout.h"
#include "common/platform/ExecutableDirectory.h"

namespace plakor {
std::string FilePictureReader::Resolve(const std::string& path) const {
  if (path.empty() || path.front() == '/') return path;
  return platform::JoinPath(dataFolder_, path);
}

bool FilePictureReader::ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) {
  out.problem.clear();
  if (path.empty()) {
    out.problem = "no file named";
    return false;
  }
  // Never blocks on a FIFO, never reads a device: a regular file or nothing.
  const std::string resolved = Resolve(path);
  const files::ReadOutcome read = files::ReadFilePrefix(resolved, limit, out.bytes);
  out.fileBytes = read.fileBytes;
  if (!read.Ok()) out.problem = read.Describe(resolved);
  return read.Ok();
}

bool MeasurePictureBytes(std::span<const std::uint8_t> bytes, PictureSize& size) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  int width = 0;
  int height = 0;
  int components = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                            &components) == 0) {
    return false;
  }
  size.width = width;
  size.height = height;
  // The image library hands a top-down BMP's stored height back negative;
  // the picture is as tall as its bottom-up copy.
  if (const auto bmp = picture::ReadBmpExtent(bytes)) {
    size.width = static_cast<int>(std::min<std::uint32_t>(bmp->width, INT_MAX));
    size.height = static_cast<int>(std::min<std::uint32_t>(bmp->height, INT_MAX));
  }
  return true;
}

}  // namespace plakor
