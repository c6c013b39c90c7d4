#include "engine/PictureReader.h"

#include <fcntl.h>
#include <stb/stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/ExecutableDirectory.h"

namespace plakor {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string FilePictureReader::Resolve(const std::string& path) const {
  if (path.empty() || path.front() == '/') return path;
  return platform::JoinPath(dataFolder_, path);
}

bool FilePictureReader::ReadPicture(const std::string& path, std::size_t limit, PictureFile& out) {
  if (path.empty()) return false;
  const FileDescriptor file(::open(Resolve(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return false;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  out.fileBytes = static_cast<std::uint64_t>(info.st_size);
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.fileBytes, limit));
  out.bytes.resize(wanted);
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::read(file.Get(), out.bytes.data() + got, wanted - got);
    if (n < 0) return false;
    if (n == 0) break;  // shrank while being read: send what is there
    got += static_cast<std::size_t>(n);
  }
  out.bytes.resize(got);
  return true;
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
  return true;
}

}  // namespace plakor
