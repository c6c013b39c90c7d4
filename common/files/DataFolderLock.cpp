#include "common/files/DataFolderLock.h"

#include "common/files/AtomicFileSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <charconv>
#include <cstring>

namespace files {
namespace {

constexpr mode_t kLockFileMode = 0644;
constexpr std::size_t kMaxPidText = 32;

std::string LockFileName(const std::string& program, DataFolderLock::Role role) {
  return "." + program + (role == DataFolderLock::Role::kEditor ? ".editor" : "") + ".lock";
}

// The lock file; read-only where another user made it (a service's file in
// a folder its group shares): flock needs no write access.
UniqueFd OpenLockFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode));
  if (!fd.Valid() && errno == EACCES) fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return fd;
}

// The holder's id for editors to name; best effort (a read-only lock file
// keeps none).
void WriteProcessId(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
  }
}

std::string FolderOf(const std::string& dataFile) {
  const std::size_t slash = dataFile.find_last_of('/');
  return slash == std::string::npos ? "." : dataFile.substr(0, slash + 1);
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& folder, const std::string& program, Role role)
    : folder_(folder.empty() ? "." : folder),
      program_(program),
      role_(role),
      lockPath_(folder_ + (folder_.ends_with('/') ? "" : "/") + LockFileName(program, role)) {
  fd_ = OpenLockFile(lockPath_);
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
    if (role_ == Role::kSender) WriteProcessId(fd_.Get());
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
      if (role_ == Role::kEditor)
        return "another " + program_ + " already uses the data folder " + folder_ +
               " for editing (it holds " + lockPath_ +
               "); close that window first or choose another folder with --data-dir";
      return "another " + program_ + " already uses the data folder " + folder_ + " (it holds " +
             lockPath_ + "); stop it first or choose another folder with --data-dir";
    case State::kNoLock:
      return "cannot lock the data folder: " + lockPath_ + ": " + std::strerror(error_) +
             "; going on without guarding against a second instance";
  }
  return {};
}

std::optional<pid_t> DataFolderLock::HolderProcess() const {
  const UniqueFd file(::open(lockPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.Valid()) return std::nullopt;
  char text[kMaxPidText];
  const ssize_t n = ::pread(file.Get(), text, sizeof text, 0);
  if (n <= 0) return std::nullopt;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(text, text + n, pid);
  if (ec != std::errc() || pid <= 0 || end == text + n || *end != '\n') return std::nullopt;
  // A holder that could not write its id leaves an earlier holder's.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return std::nullopt;
  return pid;
}

std::optional<DataFolderLock> ClaimDataFolder(const std::string& dataFile,
                                              const std::string& program, std::FILE* err) {
  DataFolderLock lock(FolderOf(dataFile), program, DataFolderLock::Role::kSender);
  if (lock.GetState() != DataFolderLock::State::kHeld) {
    std::fprintf(err, "%s: %s\n", program.c_str(), lock.Describe().c_str());
    if (lock.GetState() == DataFolderLock::State::kBusy) return std::nullopt;
  }
  // A window at work may be in the middle of a save: its file is not stale.
  const DataFolderLock noEditor(FolderOf(dataFile), program, DataFolderLock::Role::kEditor);
  if (noEditor.GetState() != DataFolderLock::State::kBusy) RemoveStaleSaveFiles(dataFile);
  return lock;
}

std::optional<EditorClaim> ClaimDataFolderForEditing(const std::string& dataFile,
                                                     const std::string& program, std::FILE* err) {
  const std::string folder = FolderOf(dataFile);
  DataFolderLock editor(folder, program, DataFolderLock::Role::kEditor);
  if (editor.GetState() != DataFolderLock::State::kHeld) {
    std::fprintf(err, "%s: %s\n", program.c_str(), editor.Describe().c_str());
    if (editor.GetState() == DataFolderLock::State::kBusy) return std::nullopt;
  }
  RemoveStaleSaveFiles(dataFile);
  DataFolderLock sender(folder, program, DataFolderLock::Role::kSender);
  if (sender.GetState() == DataFolderLock::State::kBusy) {
    const std::optional<pid_t> process = sender.HolderProcess();
    return EditorClaim{std::move(editor), std::nullopt, process};
  }
  if (sender.GetState() == DataFolderLock::State::kNoLock && editor.GetState() == DataFolderLock::State::kHeld)
    std::fprintf(err, "%s: %s\n", program.c_str(), sender.Describe().c_str());
  return EditorClaim{std::move(editor), std::move(sender), std::nullopt};
}

std::string EditingOnlyText(std::optional<pid_t> senderProcess) {
  return "editing; the stream is sent by " +
         (senderProcess ? "process " + std::to_string(*senderProcess) : std::string("another process"));
}

}  // namespace files
