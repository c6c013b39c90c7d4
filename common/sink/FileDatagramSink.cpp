/*
 * Writes each datagram's bytes in order to a stdio file opened at construction, counting the bytes
 * taken and keeping the errno of the first failure; Close flushes, closes and reports whether
 * every step succeeded.
 */
#include "common/sink/FileDatagramSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sink {
namespace {

// "-" is standard output, through a descriptor of its own so that closing
// the file leaves stdout to the program.
std::FILE* OpenOutput(const std::string& path) {
  if (path != FileDatagramSink::kStandardOutput) return std::fopen(path.c_str(), "wb");
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  // No FILE owns the duplicated descriptor when fdopen fails, so it is closed here.
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

FileDatagramSink::FileDatagramSink(const std::string& path) : file_(OpenOutput(path)) {
  if (!file_) error_ = errno;
}

int FileDatagramSink::SendDatagram(std::span<const std::uint8_t> datagram) {
  if (!file_) return -1;
  if (std::fwrite(datagram.data(), 1, datagram.size(), file_.get()) != datagram.size()) {
    // Only the first failure's errno is kept; later sends still try to write.
    if (!failed_) error_ = errno;
    failed_ = true;
    return -1;
  }
  bytesWritten_ += datagram.size();
  return static_cast<int>(datagram.size());
}

bool FileDatagramSink::Close() {
  if (!file_) return false;
  const bool flushed = std::fflush(file_.get()) == 0;
  if (!flushed && error_ == 0) error_ = errno;
  const bool closed = std::fclose(file_.release()) == 0;
  if (!closed && error_ == 0) error_ = errno;
  return flushed && closed && !failed_;
}

}  // namespace sink
