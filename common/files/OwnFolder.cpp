/*
 * Keeps a program's own files in one folder opened once, reaching each file by bare name through
 * openat, fstatat and renameat on that descriptor, never through a symbolic link. Save replaces a
 * file by writing a uniquely named temporary file, syncing it and renaming it over the target.
 * Read opens with O_NOFOLLOW and passes the descriptor to ReadOpenFile.
 */
#include "common/files/OwnFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/files/WriteAll.h"

namespace files {
namespace {

constexpr int kTempNameAttempts = 64;  // O_EXCL collisions before giving up

SaveOutcome Failed(SaveFault fault, int error, const std::string& path) {
  return SaveOutcome{fault, error, path};
}

}  // namespace

OwnFolder::OwnFolder(const std::string& folder)
    : path_(folder.empty() ? "." : folder),
      fd_(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // An unopenable folder is remembered, and every later Save and Read reports this errno.
  if (!fd_.Valid()) error_ = errno;
}

FolderAndName SplitFolderAndName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  // Example: dir/.name gives dir and .name; /x gives / and x.
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string OwnFolder::PathOf(std::string_view name) const {
  return path_ + (path_.ends_with('/') ? "" : "/") + std::string(name);
}

SaveOutcome OwnFolder::Save(std::string_view name, std::string_view bytes, mode_t mode) const {
  const std::string shown = PathOf(name);
  if (!Valid()) return Failed(SaveFault::kCreateFailed, error_, shown);
  const std::string target(name);
  struct stat old {};
  // The link is refused before anything is written; a missing file is simply created.
  if (::fstatat(Fd(), target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(old.st_mode))
    return Failed(SaveFault::kIsLink, ELOOP, shown);

  std::string temp;
  UniqueFd fd;
  // EEXIST means the temporary name was taken, so another name is tried, up to 64 times; any other
  // error ends the save.
  for (int attempt = 0; attempt < kTempNameAttempts && !fd.Valid(); ++attempt) {
    temp = SaveTempName(target);
    fd = UniqueFd(::openat(Fd(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.Valid() && errno != EEXIST) return Failed(SaveFault::kCreateFailed, errno, shown);
  }
  if (!fd.Valid()) return Failed(SaveFault::kCreateFailed, EEXIST, shown);

  bool ok = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
  int error = ok ? 0 : errno;
  // A failing close also fails the save, and errno from the first failure is kept.
  if (!fd.Close() && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlinkat(Fd(), temp.c_str(), 0);
    return Failed(SaveFault::kWriteFailed, error, shown);
  }
  // A link planted since the check is replaced, its target never written.
  if (::renameat(Fd(), temp.c_str(), Fd(), target.c_str()) != 0) {
    error = errno;
    ::unlinkat(Fd(), temp.c_str(), 0);
    return Failed(SaveFault::kRenameFailed, error, shown);
  }
  ::fsync(Fd());  // the rename itself durable; a failure here does not undo the save
  return SaveOutcome{SaveFault::kNone, 0, shown};
}

ReadOutcome OwnFolder::Read(std::string_view name, std::size_t maxBytes, std::string& out) const {
  ReadOutcome outcome;
  outcome.limit = maxBytes;
  if (!Valid()) {
    outcome.fault = ReadFault::kOpenFailed;
    outcome.error = error_;
    return outcome;
  }
  const std::string target(name);
  const UniqueFd fd(
      ::openat(Fd(), target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) {
    outcome.error = errno;
    // ELOOP from O_NOFOLLOW marks a link and is reported as kIsLink.
    outcome.fault = outcome.error == ELOOP ? ReadFault::kIsLink : ReadFault::kOpenFailed;
    return outcome;
  }
  // ReadOpenFile builds its own outcome with the same limit.
  return ReadOpenFile(fd.Get(), maxBytes, out);
}

}  // namespace files
