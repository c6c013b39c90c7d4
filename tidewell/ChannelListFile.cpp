#include "tidewell/ChannelListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "tidewell/ChannelListFormatter.h"
#include "tidewell/ChannelListParser.h"

namespace tidewell {
namespace {

constexpr mode_t kNewFileMode = 0644;  // readable by Plakor, which reads this file too

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

SaveResult SaveChannelList(const std::string& path, const ChannelList& list) {
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  const std::string pattern = folder + "/." + target.filename().string() + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return SaveResult::kCreateFailed;

  // Keep the old file's permissions; mkstemp would leave it private.
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : kNewFileMode;
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, FormatChannelList(list));
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(name.data());
    return SaveResult::kWriteFailed;
  }
  if (std::rename(name.data(), path.c_str()) != 0) {
    ::unlink(name.data());
    return SaveResult::kRenameFailed;
  }
  // Makes the rename itself durable; the file is in place either way.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return SaveResult::kSaved;
}

ChannelListLoad ReadChannelListFile(const std::string& path, ChannelListRead& out,
                                    MessageSink& messages) {
  out = {};
  // Non-blocking, so that a FIFO in the file's place cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {LoadStatus::kCannotOpen, 0, errno};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return {LoadStatus::kCannotOpen, 0, error};
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return {LoadStatus::kNotRegularFile, 0, 0};
  }
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
  if (!file) {
    const int error = errno;
    ::close(fd);
    return {LoadStatus::kCannotOpen, 0, error};
  }
  std::FILE* f = file.get();
  auto next = [f]() -> int { return std::getc(f); };
  const ParseOutcome outcome = ReadChannelListInput(next, path, out, messages);
  if (std::ferror(f)) {
    const int error = errno;
    out = {};
    return {LoadStatus::kReadFailed, 0, error};
  }
  switch (outcome.start) {
    case FileStart::kEmpty:
      return {LoadStatus::kEmptyFile, 0, 0};
    case FileStart::kBadHeader:
      return {LoadStatus::kBadHeader, 0, 0};
    case FileStart::kHeader:
      break;
  }
  return {LoadStatus::kLoaded, outcome.count, 0};
}

std::string DescribeLoadFailure(const std::string& path, const ChannelListLoad& load) {
  std::string reason;
  switch (load.status) {
    case LoadStatus::kLoaded:
      reason = "loaded";
      break;
    case LoadStatus::kCannotOpen:
    case LoadStatus::kReadFailed:
      reason = std::strerror(load.error);
      break;
    case LoadStatus::kNotRegularFile:
      reason = "not a regular file";
      break;
    case LoadStatus::kEmptyFile:
      reason = "the file is empty";
      break;
    case LoadStatus::kBadHeader:
      reason = "the first line is not \"IPTV multicast IP List\"";
      break;
  }
  return "cannot load " + path + ": " + reason;
}

ChannelListLoad ReloadChannelTable(const std::string& path, ChannelTable& table,
                                   MessageSink& messages, ReloadVersion version) {
  ChannelListRead read;
  const ChannelListLoad load = ReadChannelListFile(path, read, messages);
  if (!load.Loaded()) return load;
  if (version == ReloadVersion::kFromFile) {
    table.Reload(read);
  } else {
    table.Change([&read](ChannelList& list) {
      const std::uint8_t onAir = list.version;
      read.ApplyTo(list);
      list.version = onAir;
    });
  }
  return load;
}

std::size_t LoadChannelList(const std::string& path, ChannelListRead& out, MessageSink& messages) {
  return ReadChannelListFile(path, out, messages).count;
}

}  // namespace tidewell
