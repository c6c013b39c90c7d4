#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/sink/DatagramSink.h"

namespace sink {

// Appends each datagram's bytes to a file: a raw stream of 188-byte TS
// packets, exactly as the network would carry them.
class FileDatagramSink : public DatagramSink {
 public:
  // The path that names standard output.
  static constexpr const char* kStandardOutput = "-";

  // Creates or truncates the file ("-": standard output); check IsOpen()
  // afterwards.
  explicit FileDatagramSink(const std::string& path);

  bool IsOpen() const { return file_ != nullptr; }
  int SendDatagram(std::span<const std::uint8_t> datagram) override;
  // Flushes and closes; false when any write failed.
  bool Close();
  // errno of the first failure (open, write or close), for the message.
  int Error() const { return error_; }
  // Bytes of the datagrams taken so far.
  std::uint64_t BytesWritten() const { return bytesWritten_; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  bool failed_ = false;
  std::uint64_t bytesWritten_ = 0;
  int error_ = 0;
};

}  // namespace sink
