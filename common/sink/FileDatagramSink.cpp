#include "sink/FileDatagramSink.h"

#include <cerrno>

namespace sink {

FileDatagramSink::FileDatagramSink(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
  if (!file_) error_ = errno;
}

int FileDatagramSink::SendDatagram(std::span<const std::uint8_t> datagram) {
  if (!file_) return -1;
  if (std::fwrite(datagram.data(), 1, datagram.size(), file_.get()) != datagram.size()) {
    if (!failed_) error_ = errno;
    failed_ = true;
    return -1;
  }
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
