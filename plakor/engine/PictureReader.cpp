#include "plakor/engine/PictureReader.h"

#include <sys/stat.h>

#include "plakor/config/PicturePath.h"
#include "common/files/BoundedFileReader.h"

namespace plakor {
namespace {

std::int64_t Nanos(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::optional<PictureStamp> StampOf(const std::string& resolved) {
  struct stat info {};
  if (::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return PictureStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::uint64_t>(info.st_size), Nanos(info.st_mtim), Nanos(info.st_ctim)};
}

}  // namespace

std::optional<PictureStamp> FilePictureReader::Stamp(const std::string& path) {
  if (path.empty()) return std::nullopt;
  return StampOf(Resolve(path));
}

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
  // The state before and after the read: when both are the same, and was
  // old enough before it, the bytes read are the bytes of that state.
  const auto now = steady_.now ? steady_.now() : std::chrono::system_clock::now();
  const std::int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const std::optional<PictureStamp> before = StampOf(resolved);
  const files::ReadOutcome read = files::ReadFilePrefixSteady(resolved, limit, out.bytes, steady_);
  out.stamp.reset();
  // A change time ahead of our clock (a file server's) cannot be judged.
  if (read.Ok() && before && nowNs - before->changedNs >= std::chrono::nanoseconds(kStampSettles).count() &&
      StampOf(resolved) == before) {
    out.stamp = before;
  }
  out.fileBytes = read.fileBytes;
  if (!read.Ok()) out.problem = read.Describe(resolved);
  if (read.fault == files::ReadFault::kChanging) unsteady_ = out.problem;
  return read.Ok();
}

}  // namespace plakor
