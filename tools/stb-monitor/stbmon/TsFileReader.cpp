/*
 * Reads packets by cutting fixed 188-byte slices from the start of a file or of standard input,
 * without checking sync bytes. The buffer of kBufferPackets packets is refilled only when less
 * than one packet remains in it. Offsets count the bytes handed out, so they match positions in
 * the file.
 */
#include "tools/stb-monitor/stbmon/TsFileReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace stbmon {

std::string TsFileReader::Open(const std::string& path) {
  if (path == kStandardInput) {
    // A descriptor of its own, so closing the reader leaves stdin alone.
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    file_.reset(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    if (!file_) {
      // errno is saved before close, because close may overwrite it.
      const int error = errno;
      if (fd >= 0) ::close(fd);
      return "standard input: " + std::string(std::strerror(error));
    }
  } else {
    file_.reset(std::fopen(path.c_str(), "rb"));
  }
  if (!file_) return path + ": " + std::strerror(errno);
  // Reopening resets all read state. The reset above has already closed any earlier file.
  buffer_.assign(kBufferPackets * ts::kPacketBytes, 0);
  filled_ = at_ = 0;
  offset_ = 0;
  eof_ = false;
  return {};
}

ReadResult TsFileReader::Next(std::span<std::uint8_t, ts::kPacketBytes> packet) {
  if (!file_) return {ReadStatus::kError, offset_, 0};
  if (filled_ - at_ < ts::kPacketBytes && !eof_) {
    // The partial packet moves to the front, so it joins up with the bytes read next.
    std::memmove(buffer_.data(), buffer_.data() + at_, filled_ - at_);
    filled_ -= at_;
    at_ = 0;
    // Short reads, such as from a pipe, do not stop the refill. It goes on until the buffer is
    // full or fread returns nothing.
    while (filled_ < buffer_.size()) {
      const std::size_t n = std::fread(buffer_.data() + filled_, 1, buffer_.size() - filled_, file_.get());
      filled_ += n;
      if (n == 0) {
        // On a read error, the buffered bytes and the offset stay as they were.
        if (std::ferror(file_.get())) return {ReadStatus::kError, offset_, 0};
        eof_ = true;
        break;
      }
    }
  }
  const std::size_t available = filled_ - at_;
  if (available == 0) return {ReadStatus::kEnd, offset_, 0};
  // Example: a 400-byte file yields packets at 0 and 188, then kTruncated at 376 with size 24,
  // then kEnd at 400.
  if (available < ts::kPacketBytes) {
    ReadResult result{ReadStatus::kTruncated, offset_, available};
    offset_ += static_cast<std::int64_t>(available);
    at_ = filled_;
    return result;
  }
  std::memcpy(packet.data(), buffer_.data() + at_, ts::kPacketBytes);
  ReadResult result{ReadStatus::kPacket, offset_, ts::kPacketBytes};
  at_ += ts::kPacketBytes;
  offset_ += ts::kPacketBytes;
  return result;
}

}  // namespace stbmon
