#include "files/DataFolderLock.h"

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

}  // namespace files
