#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/ts/SectionPacketizer.h"

namespace stbmon {

enum class ReadStatus {
  kPacket,     // a whole packet
  kTruncated,  // the file ended inside a packet; `size` bytes of it were there
  kEnd,
  kError,
};

struct ReadResult {
  ReadStatus status = ReadStatus::kEnd;
  std::int64_t offset = 0;  // where the packet starts in the file
  std::size_t size = 0;
};

// Reads a file of raw 188-byte TS packets, one packet at a time, through a
// fixed buffer.
class TsFileReader {
 public:
  static constexpr std::size_t kBufferPackets = 512;
  // The path that names standard input (a pipe from a sender's --dump-ts -).
  static constexpr const char* kStandardInput = "-";

  // Empty string on success, else what failed.
  std::string Open(const std::string& path);
  ReadResult Next(std::span<std::uint8_t, ts::kPacketBytes> packet);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  std::int64_t offset_ = 0;  // file offset of buffer_[at_]
  bool eof_ = false;
};

}  // namespace stbmon
