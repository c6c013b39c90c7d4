/*
 * Saves contents by writing a randomly named temporary file beside the target, syncing it, copying
 * the old file's ownership and mode, renaming it over the target, then syncing the folder.
 * ResolveSaveTarget follows symlinks first, so the link stays and the file at its end is replaced.
 * SaveTempName makes the temporary name pattern and IsSaveTempName recognises it, which lets
 * RemoveStaleSaveFiles delete leftovers of an interrupted save. Failures return a SaveOutcome with
 * a fault kind, errno and resolved target, which Describe turns into one line.
 */
#include "common/files/AtomicFileSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/files/UniqueFd.h"
#include "common/files/WriteAll.h"

namespace files {
namespace {

constexpr std::string_view kTempMarker = ".save-";
constexpr std::size_t kTempSuffixChars = 6;
constexpr int kTempNameAttempts = 64;  // O_EXCL collisions before giving up
constexpr int kMaxLinkHops = 40;       // as the kernel's own bound on symlink chains
constexpr mode_t kPermissionBits = 07777;
constexpr std::string_view kSuffixChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string TempSuffix() {
  // The generator is per thread and seeded once from random_device, so threads share no generator
  // state.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixChars.size() - 1);
  // Six characters from the 62-character set; a name that already exists is caught by O_EXCL in
  // the save loop.
  std::string suffix(kTempSuffixChars, 'X');
  for (char& c : suffix) c = kSuffixChars[pick(generator)];
  return suffix;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // "out.ts" gives ".", "/out.ts" gives "/", and "a/b/out.ts" gives "a/b".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself durable; failure here does not undo the save.
void SyncFolder(const std::string& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) ::fsync(dir.Get());
}

// The old file's owner and group where the process may give them (root may
// keep both, a member of the group the group), then its permission bits.
bool KeepOwnership(int fd, const struct stat& old) {
  mode_t mode = old.st_mode & kPermissionBits;
  // Tries owner and group first; if that fails, retries the group alone, where a uid of -1 leaves
  // the owner unchanged.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Another group now holds the file: it gets no more than the old group
    // and the rest of the world both had.
    const mode_t group = mode & S_IRWXG & ((mode & S_IRWXO) << 3);
    mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | group;
    mode &= ~static_cast<mode_t>(S_ISGID);
  }
  return ::fchmod(fd, mode) == 0;
}

SaveOutcome Failed(SaveFault fault, int error, std::string target) {
  return SaveOutcome{fault, error, std::move(target)};
}

}  // namespace

std::string SaveOutcome::Describe(const std::string& path) const {
  const std::string shown = target.empty() || target == path ? path : path + " (" + target + ")";
  switch (fault) {
    case SaveFault::kNone:
      break;
    case SaveFault::kCreateFailed:
      return "cannot save " + shown + ": no temporary file in its folder: " + std::strerror(error);
    case SaveFault::kWriteFailed:
      return "cannot save " + shown + ": " + std::strerror(error);
    case SaveFault::kRenameFailed:
      return "cannot replace " + shown + ": " + std::strerror(error);
    case SaveFault::kNotWritable:
      return "cannot save " + shown + ": the file may not be written: " + std::strerror(error);
    case SaveFault::kIsLink:
      return "not saved: " + LinkRefusedText(path);
  }
  return {};
}

std::string ResolveSaveTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    // A link's st_size is its target's length, with 256 used when it reports 0; the extra byte
    // lets a truncated read be detected.
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    // n equal to the buffer size means the target was cut off, so resolution stops at the current
    // path.
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return current;
    link.resize(static_cast<std::size_t>(n));
    // A relative link resolves against the link's own folder: "/d/a" pointing to "b" gives "/d/b".
    current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
  }
  return current;  // a loop: the rename below fails on it and says so
}

std::string SaveTempName(std::string_view fileName) {
  return "." + std::string(fileName) + std::string(kTempMarker) + TempSuffix();
}

std::string LinkRefusedText(const std::string& path) {
  return path + " is a symbolic link: a file the program keeps for itself is never followed; "
         "remove the link";
}

bool IsSaveTempName(std::string_view name, std::string_view fileName) {
  // For fileName "x.json", stem is 1+6+6 = 13, so a match has 19 characters, such as
  // ".x.json.save-Ab3xY9".
  const std::size_t stem = 1 + fileName.size() + kTempMarker.size();
  if (name.size() != stem + kTempSuffixChars || !name.starts_with('.')) return false;
  if (name.substr(1, fileName.size()) != fileName) return false;
  if (name.substr(1 + fileName.size(), kTempMarker.size()) != kTempMarker) return false;
  return name.substr(stem).find_first_not_of(kSuffixChars) == std::string_view::npos;
}

SaveOutcome SaveFileAtomically(const std::string& path, std::string_view bytes,
                               mode_t newFileMode) {
  // An empty path is reported as a create failure with ENOENT.
  if (path.empty()) return Failed(SaveFault::kCreateFailed, ENOENT, path);
  const std::string target = ResolveSaveTarget(path);
  const std::string folder = FolderOf(target);
  struct stat old {};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  // The effective ids decide, as they would for an open for writing.
  if (hadOld && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return Failed(SaveFault::kNotWritable, errno, target);
  }

  std::string tempPath;
  UniqueFd fd;
  // Retries only on EEXIST, with up to 64 fresh names; any other open error stops at once.
  for (int attempt = 0; attempt < kTempNameAttempts && !fd.Valid(); ++attempt) {
    tempPath = folder + "/" + SaveTempName(NameOf(target));
    fd = UniqueFd(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode));
    if (!fd.Valid() && errno != EEXIST) return Failed(SaveFault::kCreateFailed, errno, target);
  }
  if (!fd.Valid()) return Failed(SaveFault::kCreateFailed, EEXIST, target);

  // Ownership, write and fsync run in that order and stop at the first failure, whose errno is
  // kept; a failed ownership step is reported as kWriteFailed.
  bool ok = (!hadOld || KeepOwnership(fd.Get(), old)) && WriteAll(fd.Get(), bytes) &&
            ::fsync(fd.Get()) == 0;
  int error = ok ? 0 : errno;
  // A failed close also fails an otherwise good save; when an earlier step already failed, that
  // step's errno is kept.
  if (!fd.Close() && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    return Failed(SaveFault::kWriteFailed, error, target);
  }
  // The temporary file sits in the target's own folder, so the rename stays in one folder and
  // replaces the target in one step.
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(tempPath.c_str());
    return Failed(SaveFault::kRenameFailed, error, target);
  }
  SyncFolder(folder);
  return SaveOutcome{SaveFault::kNone, 0, target};
}

// A folder that cannot be opened counts as zero files removed.
int RemoveStaleSaveFiles(const std::string& path) {
  const std::string target = ResolveSaveTarget(path);
  const std::string folder = FolderOf(target);
  const std::string fileName = NameOf(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsSaveTempName(entry->d_name, fileName)) continue;
    // unlinkat works relative to the listed directory's descriptor, so each name is removed from
    // the same folder that was read.
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace files
