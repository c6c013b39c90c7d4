#include "common/files/BoundedFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/files/UniqueFd.h"

namespace files {
namespace {

// Opens without blocking (a FIFO with no writer would block a plain open)
// and lets only regular files through.
UniqueFd OpenRegular(const std::string& path, ReadOutcome& outcome) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) {
    outcome.fault = ReadFault::kOpenFailed;
    outcome.error = errno;
    return {};
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    outcome.fault = ReadFault::kReadFailed;
    outcome.error = errno;
    return {};
  }
  if (!S_ISREG(info.st_mode)) {
    outcome.fault = ReadFault::kNotRegular;
    return {};
  }
  outcome.fileBytes = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

// Reads until the end or `limit` bytes; -1 on a read error (errno set).
template <typename Buffer>
long long ReadUpTo(int fd, std::size_t limit, Buffer& into) {
  std::size_t got = 0;
  into.resize(limit);
  while (got < limit) {
    const ssize_t n = ::read(fd, into.data() + got, limit - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(got);
  return static_cast<long long>(got);
}

}  // namespace

std::string ReadOutcome::Describe(const std::string& path) const {
  switch (fault) {
    case ReadFault::kNone:
      break;
    case ReadFault::kOpenFailed:
      return "cannot open " + path + ": " + std::strerror(error);
    case ReadFault::kNotRegular:
      return path + " is not a regular file";
    case ReadFault::kTooLarge:
      return path + " is larger than " + std::to_string(limit) + " bytes";
    case ReadFault::kReadFailed:
      return "cannot read " + path + ": " + std::strerror(error);
  }
  return {};
}

ReadOutcome ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out) {
  ReadOutcome outcome;
  outcome.limit = maxBytes;
  const UniqueFd fd = OpenRegular(path, outcome);
  if (!fd.Valid()) return outcome;
  if (outcome.fileBytes > maxBytes) {
    outcome.fault = ReadFault::kTooLarge;
    return outcome;
  }
  // One byte past the bound tells a file that grew while being read.
  std::string bytes;
  const long long got = ReadUpTo(fd.Get(), maxBytes + 1, bytes);
  if (got < 0) {
    outcome.fault = ReadFault::kReadFailed;
    outcome.error = errno;
    return outcome;
  }
  if (bytes.size() > maxBytes) {
    outcome.fault = ReadFault::kTooLarge;
    return outcome;
  }
  out = std::move(bytes);
  return outcome;
}

ReadOutcome ReadFilePrefix(const std::string& path, std::size_t limit,
                           std::vector<std::uint8_t>& out) {
  ReadOutcome outcome;
  outcome.limit = limit;
  const UniqueFd fd = OpenRegular(path, outcome);
  if (!fd.Valid()) return outcome;
  const std::size_t wanted =
      outcome.fileBytes < limit ? static_cast<std::size_t>(outcome.fileBytes) : limit;
  if (ReadUpTo(fd.Get(), wanted, out) < 0) {
    outcome.fault = ReadFault::kReadFailed;
    outcome.error = errno;
  }
  return outcome;
}

}  // namespace files
