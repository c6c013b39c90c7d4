#include "files/DataFolderLock.h"

#include "files/AtomicFileSave.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace files {
namespace {

constexpr mode_t kLockFileMode = 0644;

}  // namespace

DataFolderLock::DataFolderLock(const std::string& folder, const std::string& program)
    : folder_(folder.empty() ? "." : folder),
      program_(program),
      lockPath_(folder_ + (folder_.ends_with('/') ? "" : "/") + "." + program + ".lock") {
  fd_ = UniqueFd(::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode));
  if (!fd_.Valid()) {
    error_ = errno;
    state_ = State::kNoLock;
    return;
  }
  int rc;
  do {
    rc = ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::kHeld;
  } else {
    error_ = errno;
    state_ = error_ == EWOULDBLOCK ? State::kBusy : State::kNoLock;
    fd_.Close();
  }
}

std::string DataFolderLock::Describe() const {
  switch (state_) {
    case State::kHeld:
      break;
    case State::kBusy:
      return "another " + program_ + " already uses the data folder " + folder_ + " (it holds " +
             lockPath_ + "); stop it first or choose another folder with --data-dir";
    case State::kNoLock:
      return "cannot lock the data folder: " + lockPath_ + ": " + std::strerror(error_) +
             "; going on without guarding against a second instance";
  }
  return {};
}

std::optional<DataFolderLock> ClaimDataFolder(const std::string& dataFile,
                                              const std::string& program, std::FILE* err) {
  const std::size_t slash = dataFile.find_last_of('/');
  DataFolderLock lock(slash == std::string::npos ? "." : dataFile.substr(0, slash + 1), program);
  if (lock.GetState() != DataFolderLock::State::kHeld) {
    std::fprintf(err, "%s: %s\n", program.c_str(), lock.Describe().c_str());
    if (lock.GetState() == DataFolderLock::State::kBusy) return std::nullopt;
  }
  RemoveStaleSaveFiles(dataFile);
  return lock;
}

}  // namespace files
