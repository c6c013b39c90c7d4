/*
 * Reads regular files into memory under a byte bound and reports every refusal as a ReadOutcome.
 * Each entry point that takes a path opens it through OpenRegular, which turns away anything that
 * is not a regular file and records its length. It then passes the descriptor to ReadWholeOpen,
 * which is all or nothing, or to ReadPrefixOpen, which reads the first bytes. The steady forms
 * wrap those same steps in ReadSteadily, which reopens the file until its change time is at least
 * a quiet span old and a second fstat matches the first. ReadOpenFile applies the whole-file step
 * to a descriptor the caller already owns.
 */
#include "common/files/BoundedFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "common/files/AtomicFileSave.h"
#include "common/files/UniqueFd.h"

namespace files {
namespace {

// Opens without blocking (a FIFO with no writer would block a plain open)
// and lets only regular files through.
UniqueFd OpenRegular(const std::string& path, ReadOutcome& outcome, struct stat* seen = nullptr) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) {
    outcome.fault = ReadFault::kOpenFailed;
    outcome.error = errno;
    return {};
  }
  struct stat info {};
  // A failed fstat after a successful open counts as a read failure, not an open failure.
  if (::fstat(fd.Get(), &info) != 0) {
    outcome.fault = ReadFault::kReadFailed;
    outcome.error = errno;
    return {};
  }
  if (!S_ISREG(info.st_mode)) {
    outcome.fault = ReadFault::kNotRegular;
    return {};
  }
  // fileBytes is the length at open; the bytes read later may differ if the file grows or shrinks
  // meanwhile.
  outcome.fileBytes = static_cast<std::uint64_t>(info.st_size);
  // Only ReadSteadily asks for this stat, to compare it with one taken after the read.
  if (seen != nullptr) *seen = info;
  return fd;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether nothing wrote the file between the two looks at it.
bool Unchanged(const struct stat& before, const struct stat& after) {
  // Device and inode catch a file replaced by rename; size, mtime and ctime catch one rewritten in
  // place.
  return before.st_dev == after.st_dev && before.st_ino == after.st_ino &&
         before.st_size == after.st_size && SameTime(before.st_mtim, after.st_mtim) &&
         SameTime(before.st_ctim, after.st_ctim);
}

// How long ago the file last changed; negative when its clock is ahead of ours.
std::chrono::milliseconds SinceChange(const struct stat& info,
                                      std::chrono::system_clock::time_point now) {
  // The change time becomes a wall-clock point. Example: ctime 10.000 s and now 10.250 s give 250
  // ms.
  const auto changed = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_ctim.tv_sec) + std::chrono::nanoseconds(info.st_ctim.tv_nsec)));
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - changed);
}

// Reads with `read(fd, outcome)` until the file holds still; see SteadyRead.
template <typename ReadStep>
ReadOutcome ReadSteadily(const std::string& path, std::size_t limit, const SteadyRead& steady,
                         ReadStep read) {
  // An injected clock and waiter replace the real ones when they are set.
  const auto now = [&] { return steady.now ? steady.now() : std::chrono::system_clock::now(); };
  const auto wait = [&](std::chrono::milliseconds span) {
    if (steady.wait) steady.wait(span);
    else std::this_thread::sleep_for(span);
  };
  // Each pass uses up an attempt, including one that only waited for the file to settle; with
  // attempts at 0 or less the loop never runs and kChanging comes back at once.
  for (int attempt = 0; attempt < steady.attempts; ++attempt) {
    // Each pass gets a fresh outcome, so a fault or length from an earlier attempt never carries
    // into this one.
    ReadOutcome outcome;
    outcome.limit = limit;
    struct stat before {};
    const UniqueFd fd = OpenRegular(path, outcome, &before);
    if (!fd.Valid()) return outcome;
    // A clock ahead of ours (a file server's) cannot be judged: taken.
    const std::chrono::milliseconds age = SinceChange(before, now());
    // Example: with quiet 100 ms, a change 30 ms ago waits 70 ms and reopens; a change 150 ms ago,
    // or a negative age, is read now.
    if (age >= std::chrono::milliseconds(0) && age < steady.quiet) {
      wait(steady.quiet - age);
      continue;
    }
    read(fd.Get(), outcome);
    // A fault from the read step ends the loop at once; only a file that changed during the read
    // is tried again.
    if (!outcome.Ok()) return outcome;
    struct stat after {};
    // A failing second fstat is treated like a change and retried.
    if (::fstat(fd.Get(), &after) == 0 && Unchanged(before, after)) return outcome;
    wait(steady.quiet);
  }
  // error is set to EBUSY so this fault also carries an errno.
  ReadOutcome changing;
  changing.limit = limit;
  changing.fault = ReadFault::kChanging;
  changing.error = EBUSY;
  return changing;
}

// Reads until the end or `limit` bytes; -1 on a read error (errno set).
template <typename Buffer>
long long ReadUpTo(int fd, std::size_t limit, Buffer& into) {
  // The buffer is first grown to `limit`, then shrunk to what was read, so a short file leaves no
  // trailing zeros.
  std::size_t got = 0;
  into.resize(limit);
  while (got < limit) {
    const ssize_t n = ::read(fd, into.data() + got, limit - got);
    if (n < 0) {
      // An interrupted read is retried; any other error leaves errno for the caller.
      if (errno == EINTR) continue;
      return -1;
    }
    // Zero means end of file, which comes before `limit` when the file is shorter.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(got);
  return static_cast<long long>(got);
}

}  // namespace

// kNone falls through to the empty string.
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
    case ReadFault::kIsLink:
      return LinkRefusedText(path);
    case ReadFault::kChanging:
      return path + " kept changing while it was read (is it still being written?)";
  }
  return {};
}

namespace {

// The whole of an open regular file, into `out` only when it all fits.
void ReadWholeOpen(int fd, std::size_t maxBytes, ReadOutcome& outcome, std::string& out) {
  // Refusing by the length at open avoids reading a file already known to be too big.
  if (outcome.fileBytes > maxBytes) {
    outcome.fault = ReadFault::kTooLarge;
    return;
  }
  // One byte past the bound tells a file that grew while being read.
  std::string bytes;
  const long long got = ReadUpTo(fd, maxBytes + 1, bytes);
  if (got < 0) {
    outcome.fault = ReadFault::kReadFailed;
    outcome.error = errno;
    return;
  }
  // Example: with maxBytes 16, a file measured at 10 bytes that grew to 20 reads 17 bytes and is
  // refused as kTooLarge.
  if (bytes.size() > maxBytes) {
    outcome.fault = ReadFault::kTooLarge;
    return;
  }
  // out is assigned only here, so every failure leaves it as it was.
  out = std::move(bytes);
}

void ReadPrefixOpen(int fd, std::size_t limit, ReadOutcome& outcome, std::vector<std::uint8_t>& out) {
  // Example: a 5 MB picture with limit 1 MB reads 1 MB; a 300-byte file reads 300 bytes.
  const std::size_t wanted =
      outcome.fileBytes < limit ? static_cast<std::size_t>(outcome.fileBytes) : limit;
  if (ReadUpTo(fd, wanted, out) < 0) {
    outcome.fault = ReadFault::kReadFailed;
    outcome.error = errno;
  }
}

}  // namespace

// Makes the same checks as OpenRegular, but on a descriptor the caller opened and still owns.
ReadOutcome ReadOpenFile(int fd, std::size_t maxBytes, std::string& out) {
  ReadOutcome outcome;
  outcome.limit = maxBytes;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    outcome.fault = ReadFault::kReadFailed;
    outcome.error = errno;
    return outcome;
  }
  if (!S_ISREG(info.st_mode)) {
    outcome.fault = ReadFault::kNotRegular;
    return outcome;
  }
  outcome.fileBytes = static_cast<std::uint64_t>(info.st_size);
  ReadWholeOpen(fd, maxBytes, outcome, out);
  return outcome;
}

ReadOutcome ReadWholeFileSteady(const std::string& path, std::size_t maxBytes, std::string& out,
                                const SteadyRead& steady) {
  // Bytes gather apart from `out`, so out changes only when the steady read succeeds; a later
  // attempt overwrites an earlier one here.
  std::string bytes;
  const ReadOutcome outcome = ReadSteadily(path, maxBytes, steady, [&](int fd, ReadOutcome& read) {
    ReadWholeOpen(fd, maxBytes, read, bytes);
  });
  if (outcome.Ok()) out = std::move(bytes);
  return outcome;
}

ReadOutcome ReadFilePrefixSteady(const std::string& path, std::size_t limit,
                                 std::vector<std::uint8_t>& out, const SteadyRead& steady) {
  // Unlike the whole-file form, each attempt reads straight into `out`, so out holds whatever the
  // last attempt read.
  return ReadSteadily(path, limit, steady,
                      [&](int fd, ReadOutcome& read) { ReadPrefixOpen(fd, limit, read, out); });
}

ReadOutcome ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out) {
  ReadOutcome outcome;
  outcome.limit = maxBytes;
  const UniqueFd fd = OpenRegular(path, outcome);
  if (!fd.Valid()) return outcome;
  ReadWholeOpen(fd.Get(), maxBytes, outcome, out);
  return outcome;
}

ReadOutcome ReadFilePrefix(const std::string& path, std::size_t limit,
                           std::vector<std::uint8_t>& out) {
  ReadOutcome outcome;
  outcome.limit = limit;
  const UniqueFd fd = OpenRegular(path, outcome);
  if (!fd.Valid()) return outcome;
  ReadPrefixOpen(fd.Get(), limit, outcome, out);
  return outcome;
}

}  // namespace files
