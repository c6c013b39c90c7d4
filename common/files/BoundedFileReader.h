#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace files {

// Largest data file (adv_config.ini, config.txt) a program reads: far above
// what 255 ads or 300 channels need, far below what would exhaust memory.
inline constexpr std::size_t kMaxDataFileBytes = 16 * 1024 * 1024;

enum class ReadFault {
  kNone,
  kOpenFailed,  // errno says why (missing, no permission, ...)
  kNotRegular,  // a folder, FIFO, device or socket: never read
  kTooLarge,    // above the caller's bound
  kReadFailed,  // errno says why
  kIsLink,      // a program's own file found as a symbolic link (OwnFolder)
  kChanging,    // the file kept changing while it was read
};

struct ReadOutcome {
  ReadFault fault = ReadFault::kNone;
  int error = 0;                // errno for kOpenFailed and kReadFailed (EBUSY, ELOOP for the others)
  std::uint64_t fileBytes = 0;  // the file's length when it was opened
  std::uint64_t limit = 0;      // the bound that applied

  bool Ok() const { return fault == ReadFault::kNone; }
  // One line naming the path and what was wrong, e.g.
  // "/d/adv_config.ini is not a regular file".
  std::string Describe(const std::string& path) const;
};

// Reads a whole regular file of at most `maxBytes`. The file is opened
// read-only and without blocking, so a FIFO or device never hangs the
// caller; it is refused after fstat. `out` is untouched on failure.
ReadOutcome ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out);

// Reads at most the first `limit` bytes of a regular file of any size
// (fileBytes tells the whole length); for pictures, of which the stream
// carries only so much.
ReadOutcome ReadFilePrefix(const std::string& path, std::size_t limit,
                           std::vector<std::uint8_t>& out);

// ReadWholeFile on a descriptor already open (fstat decides what it is).
ReadOutcome ReadOpenFile(int fd, std::size_t maxBytes, std::string& out);

// How a steady read waits out a writer. A file is taken only when its
// length, inode and change times are the same before and after the read
// and it has not changed for `quiet` (an editor writing in pieces pauses
// between them); else the read is tried again after a quiet, at most
// `attempts` times, and then fails with kChanging.
struct SteadyRead {
  static constexpr int kAttempts = 8;
  static constexpr std::chrono::milliseconds kQuiet{100};

  int attempts = kAttempts;
  std::chrono::milliseconds quiet = kQuiet;
  // The wall clock the change times are compared with; null: the system's.
  std::function<std::chrono::system_clock::time_point()> now;
  // Waits between attempts; null: sleeps.
  std::function<void(std::chrono::milliseconds)> wait;
};

// ReadWholeFile and ReadFilePrefix, read whole: never a file caught in the
// middle of being rewritten in place (half old, half new).
ReadOutcome ReadWholeFileSteady(const std::string& path, std::size_t maxBytes, std::string& out,
                                const SteadyRead& steady = {});
ReadOutcome ReadFilePrefixSteady(const std::string& path, std::size_t limit,
                                 std::vector<std::uint8_t>& out, const SteadyRead& steady = {});

}  // namespace files
